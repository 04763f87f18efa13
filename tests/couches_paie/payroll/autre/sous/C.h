// A unit of a folder no layer names.
#pragma once
