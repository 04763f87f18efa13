// The settings text of a working environment (held in TKWEEnvironnement::JsonConfig): one compact
// JSON object of 30 members in a fixed order, written by hand so that the order stays the table's
// (a QJsonObject sorts its keys). The client service stores the text without reading it.
#pragma once
#include "common/U_DialogueOxaClientType.h"

// The compact text of the record's 30 settings, in order.
QString EcrireConfigEnvironnement(const TKWEEnvironnement& Environnement);
// Reads JsonConfig into the record's fields (an empty text changes nothing). False when the text
// is not a JSON object or lacks a required member; the fields read before are then set, the caller
// empties the record. Optional members of another type leave their field unchanged.
bool LireConfigEnvironnement(TKWEEnvironnement& Environnement);
