// Headers that nearly every unit of the libraries includes, parsed once per library (precompiled
// with clang, see Kwe.cmake) instead of once per unit. Only Qt Core and the standard library, which
// every library links.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
