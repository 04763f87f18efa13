// The update steps of the payroll bases (recalculation queue, declarations, funds and grids, yearly variables): each registers
// its class under its name, so that the script command EXE= creates it.
#pragma once

#include <QStringList>

void DeclarerEtapesMAJPaie();
// The class names DeclarerEtapesMAJPaie registers.
QStringList ClassesEtapesMAJPaie();
