// Headers that nearly every unit of the test programs includes (GoogleTest, Qt Test and Widgets,
// the standard library), parsed once per test program (precompiled with clang, see Kwe.cmake)
// instead of once per unit.
#pragma once
#include "cmake/PrecompileBibliotheques.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
