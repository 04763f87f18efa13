// The update steps of the COVID exemptions of 2020 and 2021 and of the establishments' four
// subject-to-tax flags.
#pragma once

void DeclarerEtapesCovidPaie();
