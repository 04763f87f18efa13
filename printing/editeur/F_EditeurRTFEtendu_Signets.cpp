/*
 * Shows or hides the bookmarks of a rich text and creates one from the selected words. CreerSignet
 * takes the name from the selection and passes it to the insertion; without usable text it opens
 * the bookmark manager instead. The check of ActionAfficherSignets holds the visibility that the
 * commands apply.
 */
#include "printing/editeur/F_EditeurRTFEtendu_Signets.h"
#include "platform/ui/WPRichText.h"

#include <QTextCursor>

void AfficherSignetsRTF(TWPRichText* RichText, bool Visible)
{
    if (!RichText)
        return;
    RichText->SetSignetsVisibles(Visible);
}

QString NomSignetSelectionRTF(TWPRichText* RichText)
{
    if (!RichText)
        return QString();
    QTextCursor c = RichText->textCursor();
    const QString texte = c.selectedText().trimmed();
    if (!c.hasSelection() || texte.isEmpty())
        return QString();
    // Noted before the selection is dropped, because clearSelection leaves the cursor at the end
    // where the selecting stopped.
    const int debut = c.selectionStart();
    c.clearSelection();
    c.setPosition(debut);
    RichText->setTextCursor(c);
    RichText->viewport()->update();
    return texte.toUpper();
}

bool InsererSignetRTF(TWPRichText* RichText, const QString& Nom, bool Visible)
{
    if (!RichText || RichText->SignetExiste(Nom))
        return false;
    const bool fait = RichText->InsererSignet(Nom, QLatin1Char(' ') + Nom + QLatin1Char(' '));
    AfficherSignetsRTF(RichText, Visible);
    return fait;
}

// ---- The editor's bookmark commands ----

#include "forms/U_KWECreerFiches.h"
#include "printing/editeur/F_EditeurRTFEtendu.h"
#include "printing/editeur/F_RTFGestionSignet.h"

void TFormEditeurRTFEtendu::GestionSignets()
{
    QAction* afficher = Action(QStringLiteral("ActionAfficherSignets"));
    KWECreerFiches().CreerFiche(FormRTFGestionSignet);
    // The check goes into the form before it is shown and comes back afterwards, so a change made
    // there reaches the menu.
    FormRTFGestionSignet->SetSignetVisible(afficher->isChecked());
    FormRTFGestionSignet->AfficherFeuille(WPRichText);
    afficher->setChecked(FormRTFGestionSignet->SignetVisible());
}

void TFormEditeurRTFEtendu::CreerSignet()
{
    const QString nom = NomSignetSelectionRTF(WPRichText);
    if (nom.isEmpty()) {
        GestionSignets();
        return;
    }
    InsererSignetRTF(WPRichText, nom, Action(QStringLiteral("ActionAfficherSignets"))->isChecked());
}

void TFormEditeurRTFEtendu::BasculerAffichageSignets()
{
    // The entry is checkable: its check has already changed.
    AfficherSignetsRTF(WPRichText, Action(QStringLiteral("ActionAfficherSignets"))->isChecked());
}
