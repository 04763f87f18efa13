#include "accounting/avancement/U_AvancementCompta_Declarations.h"

namespace {

void Envoyer(oxa::TAvancementOxaClientBase& D, const TEcheanceDeclaration& E, const TEnvoiEDI* Trouve)
{
    EnvoyerDeclaration(D, E.Code, E.Echeance, TSuiviEnvoi::Lire(Trouve));
}

bool EstAcompteTVA(const QString& R) { return R == QLatin1String("ST") || R == QLatin1String("AST") || R == QLatin1String("ADT"); }

}   // namespace

void AlimenterEcheancesTVA(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& R,
                           const QString& Plan, const std::function<QString(int, int)>& JourLigne)
{
    if (EstAcompteTVA(R))
        Envois.Filtrer(QStringLiteral("GET_TYPE_DECL"), {QStringLiteral("A")});
    else
        Envois.Filtrer(QString(), {});
    const QString code = CodeTVARegime(R);
    if (code.isEmpty())
        return;
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-TVA"), {code});
    bool annuelle = false;
    for (const auto& e : EcheancesTVA(Ex, R, Plan, JourLigne)) {
        if (e.Code != code && !annuelle) {
            annuelle = true;
            Envois.Filtrer(QStringLiteral("GET_TYPE_DECL"), {QStringLiteral("N"), QStringLiteral("G")});
            DeclarerCodeDeclaration(D, QStringLiteral("CE_EDI-TVA"), e.Code);
        }
        Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) { return f.TypeEdi == QLatin1String("T") && f.Periode == e.Periode; }));
    }
}

void AlimenterEcheancesLiasses(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& Code,
                               bool AvecTableauxOG)
{
    Envois.Filtrer(QString(), {});
    if (!Code.isEmpty()) {
        DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-LIA"), {Code});
        for (const auto& e : EcheancesLiasse(Ex, Code))
            Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                        return f.TypeEdi == QLatin1String("F") && f.IdentDest == QLatin1String("DGI") && f.Periode == e.Periode;
                    }));
    }
    if (AvecTableauxOG) {
        Envois.Filtrer(QStringLiteral("GET_IDENT_DEST"), {QStringLiteral("OGA*")});
        DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-LIA"), {QStringLiteral("Tableaux OG")});
        for (const auto& e : EcheancesTableauxOG(Ex))
            Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) { return f.TypeEdi == QLatin1String("F") && f.Periode == e.Periode; }));
    }
}

void AlimenterEcheancesIS(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-IS"),
                               {u"2571 - 1er acompte"_qs, u"2571 - 2ème acompte"_qs, u"2571 - 3ème acompte"_qs, u"2571 - 4ème acompte"_qs,
                                u"2572"_qs});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {QStringLiteral("IS*")});
    for (const auto& e : EcheancesIS(Ex)) {
        if (e.Code == QLatin1String("2572"))
            Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                        return f.TypeDecl == QLatin1String("S") && f.TypeEdi == QLatin1String("P") && f.Millesime == e.Millesime;
                    }));
        else
            Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                        return f.TypeDecl == e.TypeDecl && f.TypeEdi == QLatin1String("P") && f.Periode == e.Periode;
                    }));
    }
}

void AlimenterEcheancesTS(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, int Rythme)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-TS"), {});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {QStringLiteral("TS*")});
    QString declare;
    for (const auto& e : EcheancesTS(Ex, Rythme)) {
        if (e.Code != declare) {
            declare = e.Code;
            DeclarerCodeDeclaration(D, QStringLiteral("CE_EDI-TS"), e.Code);
        }
        Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                    return f.TypeDecl == e.TypeDecl && f.TypeEdi == QLatin1String("P") && f.Periode == e.Periode;
                }));
    }
}

void AlimenterEcheancesTGAP(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& ValeurROF)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI_TGA"), {u"TGAP(2020) - acompte"_qs, u"TGAPD(2020)"_qs});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {ValeurROF});
    for (const auto& e : EcheancesTGAP(Ex))
        Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) { return f.TypeDecl == e.TypeDecl && f.Periode == e.Periode; }));
}

void AlimenterEcheancesTVVI(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI_TVV"), {u"TVVI(2746)"_qs});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {QStringLiteral("TVVI*")});
    for (const auto& e : EcheancesTVVI(Ex))
        Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                    return f.TypeDecl == QLatin1String("D") && f.TypeEdi == QLatin1String("P") && f.Millesime == e.Millesime;
                }));
}
