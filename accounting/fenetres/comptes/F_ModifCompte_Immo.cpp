// The fixed-asset tab of the account form: the default depreciation settings of accounts 20 to
// 27, in dossiers that generate their fixed assets from the entries.
#include "accounting/fenetres/comptes/F_ModifCompte.h"

#include "accounting/fenetres/comptes/F_FrameParamCompteImmo.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "platform/db/Field.h"
#include "data/noyau/U_KWETable.h"

#include <QTabWidget>
#include <QVBoxLayout>

void TFormModifCompte::ConstruireOngletImmo()
{
    FrameParamCompteImmo = new TFrameParamCompteImmo(TabSheetImmobilisation);
    auto* l = new QVBoxLayout(TabSheetImmobilisation);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(FrameParamCompteImmo);
    l->addStretch();
}

void TFormModifCompte::AfficherOngletImmo()
{
    const QString numero = EditCompte->text();
    bool immo = false;
    for (const char* r : {"20", "21", "22", "23", "24", "25", "26", "27"})
        immo = immo || numero.startsWith(QString::fromLatin1(r));
    if (Montrer(TabSheetImmobilisation, immo && FGenAutoImmo)) {
        const QString code = FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        if (code != FrameParamCompteImmo->CompteCodeParamImmo())
            FrameParamCompteImmo->SetCompteCodeParamImmo(code);
    }
}
