// The headers of the libraries' precompiled header (PrecompileBibliotheques.h) and the Qt Widgets
// headers that the libraries showing windows include in most units (see Kwe.cmake): for the
// libraries that depend on Qt Widgets only.
#pragma once
#include "cmake/PrecompileBibliotheques.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
