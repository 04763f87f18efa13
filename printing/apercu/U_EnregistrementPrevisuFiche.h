// Start-up registration of the data windows' report preview: once this has run, a data window
// (TFicheBDD) previews its report in the generic preview window.
#pragma once

void EnregistrerPrevisuFicheBDD();
