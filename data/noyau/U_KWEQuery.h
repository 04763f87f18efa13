// The dataset bound to one SQL statement: it finds the tables the statement names, opens through
// its database's engine, runs action statements (ExecSQL, ExecSQLInsert) and, when RequestLive is
// on, writes the edits of its single table back through the engine. Parameter values are
// rendered as literals by the data layer (never pasted as they are), and a placeholder is
// replaced only as a whole name outside literals.
#pragma once
#include "data/noyau/U_KWEDataSet.h"
#include "platform/db/Params.h"

class TDataSource;

class TKWEQuery : public TKWEDataSet {
public:
    TKWEQuery();
    ~TKWEQuery() override;

    // ---- Statement ----
    QStringList SQL() const { return FSQL; }
    QString SQLTexte() const { return FSQL.join(QStringLiteral("\r\n")); }
    // Closes the query when the text changes; a live query refuses several tables.
    void SetSQL(const QStringList& Lignes);
    // The text split into lines at its line ends outside its quoted texts and names: a line end
    // inside a text is kept as it is.
    void SetSQL(const QString& Texte);
    void SetQ(const QStringList& T) { SetSQL(T); }
    // The statement as parsed for parameters ("?" placeholders), or the plain text.
    const QString& Text() const { return FText; }

    // ---- Parameters ----
    TParams& Params() { return FParams; }
    const TParams& Params() const { return FParams; }
    // Copies the values of the given parameters by name.
    void SetParams(const TParams& Valeurs) { FParams.AssignValues(Valeurs); }
    TParam& ParamByName(const QString& Nom) { return FParams.ParamByName(Nom); }
    int GetParamsCount() const { return FParams.Count(); }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool v) { FParamCheck = v; }

    bool RequestLive() const { return FRequestLive; }
    void SetRequestLive(bool Valeur);
    bool Synchrone = false;
    bool ForcerEnvoi = false;
    // A SELECT opened again and again with other values: where the engine prepares reads (and no
    // trace runs), its text is prepared once and each opening binds the parameters' values;
    // elsewhere, or for a value without a plain bound form, it opens with the values written as
    // literals. The rows and fields are the same either way.
    bool LectureLiee = false;
    // The master source whose current record gives the parameters.
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Source);

    // ---- Running ----
    void ExecSQL();
    int ExecSQLInsert(bool RenvoyerAutoInc);

    // ---- Tables ----
    QString NomTable(bool AutoriserPlusieursTables) const override;
    const TStringList& ListeTables() const { return FListeTables; }
    void ExtraireTables(const QString& Requete) const;
    int NombreTables();
    static bool EstRequeteSelection(const QString& Requete);
    // The statement on one line: each "\r\n" outside its quoted texts and names becomes a blank.
    QString ObtenirTexteRequete(const QString& Requete = QString()) const;
    // The statement with the parameter values written in as literals.
    QString RequeteAvecParametres();

    QString NomClasse() const override { return QStringLiteral("TKWEQuery"); }
    bool EstRequete() const override { return true; }
    bool EstRequeteLive() const override { return FRequestLive; }

    TDataSetState StatePrecedent = dsInactive;
    bool LectureSeule = false;
    int64_t SauvAutoIncMax = -1;

protected:
    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void DoBeforeEdit() override;
    void DoAfterEdit() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void InternalDelete() override;

private:
    void SurChangementSQL();
    // Reads the rows of the SELECT through the engine (LectureLiee: bound where it can).
    void LireSelection(TKWEDataBase& Base, bool CreerChampsPersistants);
    void TracerRequete(const QString& Operation);
    void AffecterParametresMaitre();
    void ApresOuverture();
    void VerifierConnectee() const;
    void SupprimerCachesDesTables();
    QString HachageMemos(TField* f) const;

    QStringList FSQL;
    // ObtenirTexteRequete of the statement, kept until the statement changes (every opening and
    // every run reads it several times).
    mutable QString FTexteRequete;
    mutable bool FTexteRequeteConnu = false;
    // LectureLiee: the statement with each placeholder replaced by the marker of its rank, and
    // the parameter of each marker; worked out at the first bound reading of the text.
    QString FTexteMarque;
    std::vector<int> FOrdreMarques;
    bool FTexteMarqueConnu = false;
    TParams FParams;
    QString FText;
    mutable TStringList FListeTables;
    bool FParamCheck = true;
    bool FRequestLive = false;
    TDataSource* FDataSource = nullptr;
    bool FOuvertureTerminee = false;
};
