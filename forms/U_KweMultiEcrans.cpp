/*
 * Works out which monitor a window should cover and the rectangle to give it, and holds the
 * process-wide PDF protection settings. The monitor is searched for in three steps, each reached
 * only while the earlier ones found no screen. MotDePasseProprietairePDF stores nothing itself:
 * reading, assigning and clearing it go straight to the core's functions.
 */
#include "forms/U_KweMultiEcrans.h"

#include "core/U_KWEParametre.h"
#include "core/U_UtilsDivers.h"
#include "forms/U_KWEInfosFenetre.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

TOptionsCryptagePDF OptionsCryptagePDF = wpEnablePrinting | wpEnableCopying | wpEnableForms | wpEncryptFile;
TModePDFA ModePDFA = wpdfaOff;
TSecuritePDF SecuritePDF = wpp40bit;
TMotDePasseProprietairePDF MotDePasseProprietairePDF;

TMotDePasseProprietairePDF::operator QString() const { return ObtenirMotDePassePDF(); }

TMotDePasseProprietairePDF& TMotDePasseProprietairePDF::operator=(const QString& Valeur)
{
    DefinirMotDePassePDF(Valeur);
    return *this;
}

bool TMotDePasseProprietairePDF::isEmpty() const { return ObtenirMotDePassePDF().isEmpty(); }

void TMotDePasseProprietairePDF::clear() { DefinirMotDePassePDF(QString()); }

void InitialiserProtectionPDF()
{
    OptionsCryptagePDF = wpEnablePrinting | wpEnableCopying | wpEnableForms;
    // The set above is rebuilt without wpEncryptFile and the bit is added here, so a repeated call
    // keeps nothing from an earlier one.
    if (!KWEParametre::Existe(QStringLiteral("/CRYPTER-")))
        OptionsCryptagePDF |= wpEncryptFile;
    ModePDFA = wpdfaOff;
    SecuritePDF = wpp40bit;
    OublierMotDePassePDF();
}

void ViderProtectionPDF() { MotDePasseProprietairePDF.clear(); }

TFormMultiEcrans TKweMultiEcrans::GererAffichageMultiEcrans(QWidget* Form)
{
    TFormMultiEcrans r;
    QScreen* ecran = nullptr;
    if (QWidget* active = QApplication::activeWindow()) {
        ecran = active->screen();
        r.DefaultMonitor = dmActiveForm;
    }
    if (!ecran) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != Form) {
                ecran = w->screen();
                r.DefaultMonitor = dmMainForm;
                break;
            }
    }
    if (!ecran) {
        const auto ecrans = QGuiApplication::screens();
        ecran = ecrans.isEmpty() ? nullptr : ecrans.first();
        r.DefaultMonitor = dmPrimary;
    }
    // DefaultMonitor is already filled in here; Valorise stays false and tells the caller that the
    // rectangle is not.
    if (!Form || !ecran)
        return r;
    const QRect g = ecran->geometry();
    const int barre = KWEInfosFenetre::ObtenirHauteurBarreDeTache();
    r.Valorise = true;
    r.Left = g.left();
    r.Top = g.top();
    r.Width = g.width();
    // A height of 1080 with a bar of 40 gives 1040; a negative bar height counts as 0.
    r.Height = g.height() - std::max(0, barre);
    return r;
}
