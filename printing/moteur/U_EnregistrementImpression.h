// Start-up registration of the printing layer's services in the layers below it (the forms layer
// prints its text listings through TQRTexte once this has run).
#pragma once

void EnregistrerServicesImpression();
