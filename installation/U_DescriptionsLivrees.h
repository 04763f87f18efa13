// The description files of installation/bases, as the library carries them: (file name, text).
#pragma once
#include <utility>
#include <vector>

const std::vector<std::pair<const char*, const char*>>& TextesDescriptionsLivrees();
