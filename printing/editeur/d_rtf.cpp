/*
 * Holds the single module that makes French Qt's default locale and installs Qt's French
 * translator. EnregistrerDemarrage stores a start-up hook, and the module is created when that
 * hook runs or on first use. Installation needs an application object to exist.
 */
#include "printing/editeur/d_rtf.h"

#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
std::unique_ptr<TDataModuleRTF> GInstance;
}

TDataModuleRTF::TDataModuleRTF() : FTraducteur(std::make_unique<QTranslator>()) {}

TDataModuleRTF::~TDataModuleRTF()
{
    Retirer();
}

void TDataModuleRTF::Retirer()
{
    // The static instance can outlive the application object, in which case there is nothing left
    // to remove the translator from.
    if (FTraduit && QCoreApplication::instance())
        QCoreApplication::removeTranslator(FTraducteur.get());
    FTraduit = false;
}

TDataModuleRTF* TDataModuleRTF::ObtenirInstance()
{
    if (!GInstance)
        GInstance.reset(new TDataModuleRTF());
    return GInstance.get();
}

void TDataModuleRTF::LibererInstance()
{
    GInstance.reset();
}

void TDataModuleRTF::EnregistrerDemarrage()
{
    CrochetsDemarrage().InitialiserModuleRTF = [] { DataModuleRTF()->Initialiser(); };
}

void TDataModuleRTF::Initialiser()
{
    FLangue = QStringLiteral("FR");
    // Qt's own dialogs (the open dialog's dates and sizes, the print dialog...) speak French
    // whatever the machine's locale. The system's formats do not come from QLocale (see
    // FormatSettings), so nothing else changes.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // A repeated call stops here, so the translator is installed once. After a failure the flag is
    // still false and a later call tries again.
    if (FTraduit)
        return;
    const QString dossier = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!FTraducteur->load(QStringLiteral("qtbase_fr"), dossier)) {
        KWELog::Signaler(QStringLiteral("Traductions françaises de Qt introuvables dans \"%1\"").arg(dossier));
        return;
    }
    if (!QCoreApplication::instance()) {
        KWELog::Signaler(QStringLiteral("Traductions françaises de Qt non installées : pas d'application"));
        return;
    }
    FTraduit = QCoreApplication::installTranslator(FTraducteur.get());
}

TDataModuleRTF* DataModuleRTF()
{
    return TDataModuleRTF::ObtenirInstance();
}
