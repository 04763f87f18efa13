#include "printing/apercu/U_EnregistrementPrevisuFiche.h"

#include "forms/U_FicheBDD.h"
#include "forms/U_FicheBDD_Previsu.h"
#include "printing/apercu/F_PrevisuGen.h"

#include <QPointer>
#include <memory>

namespace {

// The preview of a data window's report. The preview is a window of its own whose Qt parent is
// the data window: it is not blocked when the data window is modal, and it is freed with it, so
// the handlers it took from the data window never outlive it. When another modal window runs
// (the data window is then hidden or blocked), the preview joins that one instead, so that it
// is usable, and it still goes away with the data window. Closed, it frees itself.
TFicheMacro* OuvrirPrevisu(TFicheBDD& Fiche)
{
    QWidget* parent = ParentPrevisu(&Fiche);
    auto previsu = std::make_unique<TFormPrevisuGen>(parent);
    if (parent != &Fiche) {
        TFormPrevisuGen* p = previsu.get();
        QObject::connect(&Fiche, &QObject::destroyed, p, [p] {
            p->hide();
            p->deleteLater();
        });
    }
    previsu->setAttribute(Qt::WA_DeleteOnClose, true);
    previsu->SetGererMacros(false);
    previsu->SetSurGEDClick(Fiche.SurGEDClick);
    previsu->SurMailClick = Fiche.SurMailClick;
    previsu->SetQuickRepPartage(Fiche.QuickRepPartage());
    if (auto* gestion = qobject_cast<TGestionBoutonPrevGen*>(Fiche.GestionBoutonPrev()))
        gestion->AffilierPrev(*previsu);
    if (Fiche.SurPrevisualiser)
        Fiche.SurPrevisualiser(previsu.get());
    if (Fiche.OnCloseQuery) {
        QPointer<TFicheBDD> fiche(&Fiche);
        previsu->OnCloseQuery = [fiche, question = Fiche.OnCloseQuery](bool& canClose) {
            if (fiche)
                question(canClose);
        };
    }
    previsu->Show();
    return previsu.release();
}

}   // namespace

void EnregistrerPrevisuFicheBDD()
{
    EnregistrerOuvrirPrevisuFiche(OuvrirPrevisu);
}
