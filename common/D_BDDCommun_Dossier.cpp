// The open firm and dossier records of the common data module and the reference roots of the
// dossier's plan.
#include "common/D_BDDCommun.h"

#include "common/U_Programme.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Titre.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"

namespace {
void OuvrirTableCommunSiFermee(TKWETable& Table)
{
    if (!Table.Active())
        Table.Open();
}

QString ChaineEnregCommun(TDataSet& Table, const char* Champ) { return Table.FieldByName(QString::fromLatin1(Champ))->AsString(); }
bool BooleenEnregCommun(TDataSet& Table, const char* Champ) { return Table.FieldByName(QString::fromLatin1(Champ))->AsBoolean(); }
int EntierEnregCommun(TDataSet& Table, const char* Champ) { return Table.FieldByName(QString::fromLatin1(Champ))->AsInteger(); }
TDateTime DateEnregCommun(TDataSet& Table, const char* Champ)
{
    TField* f = Table.FieldByName(QString::fromLatin1(Champ));
    return f->IsNull() ? NullDate : f->AsDateTime();
}
// The first character of a column that must hold one (EGestion naming the column otherwise).
QChar CaractereExigeEnregCommun(TDataSet& Table, const char* Champ)
{
    return PremierCaractere(ChaineEnregCommun(Table, Champ), QString::fromLatin1(Champ));
}
}   // namespace

void TDataModuleBDDCommun::InitialiserCabinet(const QString& CabCode)
{
    TKWETable& t = *FTableCABINET;
    OuvrirTableCommunSiFermee(t);
    if (!t.FindKey({Variant(CabCode)}))
        throw EGestion(QStringLiteral("Code cabinet \"%1\" introuvable !").arg(CabCode));
    TEnregCabinet& c = FEnregCabinet;
    c.CAB_CODE = CabCode;
    c.CAB_TYPE = CaractereExigeEnregCommun(t, "CAB_TYPE");
    c.CAB_WS_ENVOI = BooleenEnregCommun(t, "CAB_WS_ENVOI");
    c.CAB_VISEUR_CONV = BooleenEnregCommun(t, "CAB_VISEUR_CONV");
    c.CAB_RS = ChaineEnregCommun(t, "CAB_RS");
    c.CAB_NUM_VOIE = ChaineEnregCommun(t, "CAB_NUM_VOIE");
    c.CAB_NAT_VOIE = ChaineEnregCommun(t, "CAB_NAT_VOIE");
    c.CAB_HAMEAU = ChaineEnregCommun(t, "CAB_HAMEAU");
    c.CAB_CPLT = ChaineEnregCommun(t, "CAB_CPLT");
    c.CAB_POSTAL = ChaineEnregCommun(t, "CAB_POSTAL");
    c.CAB_BUREAU = ChaineEnregCommun(t, "CAB_BUREAU");
    c.CAB_TEL = ChaineEnregCommun(t, "CAB_TEL");
    c.CAB_FAX = ChaineEnregCommun(t, "CAB_FAX");
    c.CAB_EXPERT = ChaineEnregCommun(t, "CAB_EXPERT");
    c.CAB_SIREN = ChaineEnregCommun(t, "CAB_SIREN");
    c.CAB_NIC = ChaineEnregCommun(t, "CAB_NIC");
    c.CAB_FRP = ChaineEnregCommun(t, "CAB_FRP");
    c.CAB_NUM_EMET = ChaineEnregCommun(t, "CAB_NUM_EMET");
    c.CAB_ENVOIMAIL_EMET = ChaineEnregCommun(t, "CAB_ENVOIMAIL_EMET");
    c.CAB_ENVOIMAIL_EMET_PAIE = ChaineEnregCommun(t, "CAB_ENVOIMAIL_EMET_PAIE");
    c.CAB_PAYS = ChaineEnregCommun(t, "CAB_PAYS");
    c.CAB_ADR_EMAIL = ChaineEnregCommun(t, "CAB_ADR_EMAIL");
    c.CAB_WS_CPT_UTIL_PAIE = ChaineEnregCommun(t, "CAB_WS_CPT_UTIL_PAIE");
    const QString oxa = ChaineEnregCommun(t, "CAB_OXA_CLIENT");
    c.CAB_OXA_CLIENT = oxa.isEmpty() ? QChar() : oxa.at(0);
    if (c.CAB_OXA_CLIENT == QLatin1Char('O') && !FServeurOxaAccessible)
        c.CAB_OXA_CLIENT = QLatin1Char('N');
    c.CAB_DISTRI_ETRANGER = ChaineEnregCommun(t, "CAB_DISTRI_ETRANGER");
}

void TDataModuleBDDCommun::InitialiserDossier(const QString& DosCode, bool MajTitre)
{
    TEnregDossier& d = FEnregDossier;
    d.CAB_CODE = FEnregCabinet.CAB_CODE;
    d.DOS_CODE = DosCode;
    TKWETable& t = *FTableDOSSIER;
    OuvrirTableCommunSiFermee(t);
    if (!t.FindKey({Variant(d.CAB_CODE), Variant(DosCode)}))
        throw EGestion(QStringLiteral("Dossier \"%1%2\" non trouvé !").arg(d.CAB_CODE, DosCode));
    d.DOS_RS = ChaineEnregCommun(t, "DOS_RS");
    d.DOS_DEB_EX0 = DateEnregCommun(t, "DOS_DEB_EX0");
    d.DOS_FIN_EX0 = DateEnregCommun(t, "DOS_FIN_EX0");
    d.DOS_MON_EX0 = CaractereExigeEnregCommun(t, "DOS_MON_EX0");
    d.DOS_IMP = CaractereExigeEnregCommun(t, "DOS_IMP");
    const QString grp = ChaineEnregCommun(t, "DOS_GRP_TYPE");
    d.DOS_GRP_TYPE = grp.isEmpty() ? QLatin1Char(' ') : grp.at(0);
    d.DOS_GRP_MERE = ChaineEnregCommun(t, "DOS_GRP_MERE");
    d.DOS_REG_FISC = ChaineEnregCommun(t, "DOS_REG_FISC");
    d.DOS_REG = ChaineEnregCommun(t, "DOS_REG");
    d.PR_CODE = ChaineEnregCommun(t, "PR_CODE");
    ChargerKbmMemTableRACINE_REFERENCE();
    d.DOS_PUBLI_WEB = BooleenEnregCommun(t, "DOS_PUBLI_WEB");
    d.DOS_PUBLI_WEB_PAIE = BooleenEnregCommun(t, "DOS_PUBLI_WEB_PAIE");
    d.DOS_TENUE = BooleenEnregCommun(t, "DOS_TENUE");
    d.DOS_MORALE = BooleenEnregCommun(t, "DOS_MORALE");
    d.DOS_TITRE = ChaineEnregCommun(t, "DOS_TITRE");
    d.DOS_PRENOM = ChaineEnregCommun(t, "DOS_PRENOM");
    d.ADR_CODE = ChaineEnregCommun(t, "ADR_CODE");
    d.DOS_BLOQUE = EntierEnregCommun(t, "DOS_BLOQUE");
    d.DOS_BLOQUE_PAIE = EntierEnregCommun(t, "DOS_BLOQUE_PAIE");
    d.DOS_SIREN = ChaineEnregCommun(t, "DOS_SIREN");
    d.BQE_CODE = EntierEnregCommun(t, "BQE_CODE");
    d.TIER_REGL = ChaineEnregCommun(t, "TIER_REGL");
    d.DOS_PAYS = ChaineEnregCommun(t, "DOS_PAYS");
    d.DOS_ETRANGER = BooleenEnregCommun(t, "DOS_ETRANGER");
    d.DOS_IMPOSITION_FR = BooleenEnregCommun(t, "DOS_IMPOSITION_FR");
    d.DOS_IMPLANTATION = ChaineEnregCommun(t, "DOS_IMPLANTATION");
    d.DOS_ASSOCIE = ChaineEnregCommun(t, "DOS_ASSOCIE");
    d.DOS_ADR_EMAIL = ChaineEnregCommun(t, "DOS_ADR_EMAIL");
    d.DOS_ADR_EMAIL_PAIE = ChaineEnregCommun(t, "DOS_ADR_EMAIL_PAIE");
    d.DOS_GRP_NON_INTEGRE_FISC = BooleenEnregCommun(t, "DOS_GRP_NON_INTEGRE_FISC");
    d.DOS_TEL = ChaineEnregCommun(t, "DOS_TEL");
    d.DOS_TEL2 = ChaineEnregCommun(t, "DOS_TEL2");
    d.DOS_TYPE_AU = ChaineEnregCommun(t, "DOS_TYPE_AU");
    d.DOS_REG_AU = ChaineEnregCommun(t, "DOS_REG_AU");
    d.DOS_JOUR_ECHEANCE_TVA = EntierEnregCommun(t, "DOS_JOUR_ECHEANCE_TVA");
    d.DOS_ETA_PRINCIPAL = BooleenEnregCommun(t, "DOS_ETA_PRINCIPAL");
    if (MajTitre)
        MAJTitreApplication();
}

void TDataModuleBDDCommun::ReinitialiserDossier()
{
    TEnregDossier& d = FEnregDossier;
    d.DOS_CODE.clear();
    d.DOS_DEB_EX0 = NullDate;
    d.DOS_FIN_EX0 = NullDate;
    d.DOS_MON_EX0 = QChar();
    d.DOS_IMP = QLatin1Char(' ');
    d.PR_CODE.clear();
    ChargerKbmMemTableRACINE_REFERENCE();
    if (!KWEProgramme::EstLibrairie())
        MAJTitreApplication();
}

void TDataModuleBDDCommun::ChargerRacines(const QString& Table, TKWEMemTable& Memoire, int& Nb)
{
    auto q = KWEBdd::CreerRequete(FDatabaseC_COMMUN.get(),
                                  QStringLiteral("SELECT * FROM %1 WHERE (PR_CODE = %2)")
                                      .arg(Table, KWEValSQLJet::Dialecte().Texte(FEnregDossier.PR_CODE)));
    Memoire.LoadFromDataSet(*q, mtcpoStructure);
    Memoire.IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("RR_CODE"), ixPrimary | ixUnique);
    Memoire.IndexDefs().Add(QStringLiteral("RR_RAC"), QStringLiteral("RR_RAC"));
    Memoire.UpdateIndexes();
    Memoire.SetIndexName(QStringLiteral("RR_RAC"));
    Nb = Memoire.RecordCount();
}

void TDataModuleBDDCommun::ChargerKbmMemTableRACINE_REFERENCE()
{
    for (TKWEMemTable* m : {FkbmMemTableRACINE_REFERENCE.get(), FkbmMemTableRACINE_REFERENCE_NPC.get()}) {
        m->Close();
        m->Fields().Clear();
        m->FieldDefs().Clear();
        m->IndexDefs().Clear();
    }
    if (FEnregDossier.DOS_CODE.isEmpty()) {
        FNbRacineReference = 0;
        FNbRacineReferenceNPC = 0;
        return;
    }
    ChargerRacines(QStringLiteral("RACINE_REFERENCE"), *FkbmMemTableRACINE_REFERENCE, FNbRacineReference);
    ChargerRacines(QStringLiteral("RACINE_REFERENCE_NPC"), *FkbmMemTableRACINE_REFERENCE_NPC, FNbRacineReferenceNPC);
}
