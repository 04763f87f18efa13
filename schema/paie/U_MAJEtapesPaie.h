// The update steps of the payroll bases (recalculation queue, declarations, funds and grids, yearly variables): each registers
// its class under its name, so that the script command EXE= creates it.
#pragma once

void DeclarerEtapesMAJPaie();
