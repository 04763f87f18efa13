// The dossier of the account windows: accounts of every kind with their net-account mode and
// grouping code, the net accounts of 401000 and 411000, two quantity units and the entry lines
// that use them, the grouping codes and the stock assignments; a responder that answers the
// logged message boxes in turn, and the readers the tests check the bases with.
#pragma once
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <deque>

namespace kwecompta {

// COMPTE gains CPT_HT_AUTO and CPT_REGROUP_EC: 401000 (automatic mode, grouping "FOUR"),
// 411000 (manual), 601000, 602000, 603100 (never a purchase account for stocks), 606000,
// 706000, 707000 and the stock accounts 310000 and 370000. AUTRE_COMPTE_HT: 401000 uses 601000
// (1) and 606000 (3); 411000 uses 706000 (order 2) and 707000 (order 1). UNITE: "KG" (2 decimals)
// and "L" (4 decimals), "M" (0 decimals) used only as the second unit of a line. REGROUPEMENT:
// "FOUR" and "CLI". COMPTE_STOCK: 601000 on 310000 then 370000.
inline TDescriptionBase DescriptionDossierComptes()
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_HT_AUTO:B CPT_REGROUP_EC:T20"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("COMPTE")) {
            l.Valeurs.push_back({QStringLiteral("CPT_HT_AUTO"), true});
            l.Valeurs.push_back({QStringLiteral("CPT_REGROUP_EC"),
                                 l.Valeurs.front().second == QStringLiteral("401000") ? QStringLiteral("FOUR") : QString()});
        }
    auto compte = [](const char* Code, const char* Lib, bool Auto, const char* Regroup) {
        return Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(Code)},
                                                {QStringLiteral("CPT_LIB"), QString::fromLatin1(Lib)},
                                                {QStringLiteral("CPT_COL"), false},
                                                {QStringLiteral("CPT_HT_AUTO"), Auto},
                                                {QStringLiteral("CPT_REGROUP_EC"), QString::fromLatin1(Regroup)}});
    };
    for (const TLigneBase& l : {compte("411000", "Clients", false, "CLI"), compte("601000", "Achats matieres", true, "FOUR"),
                                compte("602000", "Achats fournitures", true, ""), compte("603100", "Variation stocks", true, ""),
                                compte("606000", "Achats non stockes", true, ""), compte("706000", "Prestations", true, ""),
                                compte("707000", "Marchandises", true, ""), compte("310000", "Stock matieres", true, ""),
                                compte("370000", "Stock marchandises", true, "")})
        d.Lignes.push_back(l);
    d.Tables.push_back({QStringLiteral("AUTRE_COMPTE_HT"), QStringLiteral("the net accounts of the gross accounts"),
                        QStringLiteral("CPT_CODE;ACH_CPT_CODE"), QStringLiteral("CPT_CODE:T13 ACH_CPT_CODE:T13 ACH_FREQUENCE:L ACH_ORDRE:L")});
    auto ht = [](const char* Ttc, const char* Ht, int Frequence, int Ordre) {
        return Ligne(QStringLiteral("AUTRE_COMPTE_HT"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(Ttc)},
                                                         {QStringLiteral("ACH_CPT_CODE"), QString::fromLatin1(Ht)},
                                                         {QStringLiteral("ACH_FREQUENCE"), Frequence},
                                                         {QStringLiteral("ACH_ORDRE"), Ordre}});
    };
    for (const TLigneBase& l : {ht("401000", "601000", 1, 7), ht("401000", "606000", 3, 9), ht("411000", "706000", 4, 2),
                                ht("411000", "707000", 1, 1)})
        d.Lignes.push_back(l);
    d.Tables.push_back({QStringLiteral("UNITE"), QStringLiteral("the quantity units"), QStringLiteral("UN_CODE"),
                        QStringLiteral("UN_CODE:T5 UN_LIB:T50 UN_DEC:L UN_MINQTE:F UN_MAXQTE:F UN_MINPRIXUNI:F UN_MAXPRIXUNI:F")});
    auto unite = [](const char* Code, const char* Lib, int Dec) {
        return Ligne(QStringLiteral("UNITE"), {{QStringLiteral("UN_CODE"), QString::fromLatin1(Code)},
                                               {QStringLiteral("UN_LIB"), QString::fromLatin1(Lib)},
                                               {QStringLiteral("UN_DEC"), Dec},
                                               {QStringLiteral("UN_MINQTE"), 0.01},
                                               {QStringLiteral("UN_MAXQTE"), 1000.0},
                                               {QStringLiteral("UN_MINPRIXUNI"), 0.5},
                                               {QStringLiteral("UN_MAXPRIXUNI"), 99.5}});
    };
    for (const TLigneBase& l : {unite("KG", "Kilogramme", 2), unite("L", "Litre", 4), unite("M", "Metre", 0)})
        d.Lignes.push_back(l);
    d.Tables.push_back({QStringLiteral("UNITE_COMPTE"), QStringLiteral("the units of the accounts"), QStringLiteral("CPT_CODE;UN_CODE"),
                        QStringLiteral("CPT_CODE:T13 UN_CODE:T5")});
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the entry lines and their units"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L CPT_CODE:T13 UN_CODE:T5 UN_CODE2:T5")});
    d.Tables.push_back({QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the archived entry lines"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L CPT_CODE:T13 UN_CODE:T5 UN_CODE2:T5")});
    auto ligne = [](const char* Table, int Code, const char* Un, const char* Un2) {
        return Ligne(QString::fromLatin1(Table), {{QStringLiteral("LE_CODE"), Code},
                                                  {QStringLiteral("CPT_CODE"), QStringLiteral("601000")},
                                                  {QStringLiteral("UN_CODE"), QString::fromLatin1(Un)},
                                                  {QStringLiteral("UN_CODE2"), QString::fromLatin1(Un2)}});
    };
    for (const TLigneBase& l : {ligne("LIGNE_ECRITURE", 1, "KG", "M"), ligne("LIGNE_ECRITURE", 2, "KG", "KG"),
                                ligne("LIGNE_ECRITURE", 3, "L", ""), ligne("HISTO_LIGNE_ECRITURE", 1, "KG", "")})
        d.Lignes.push_back(l);
    d.Tables.push_back({QStringLiteral("REGROUPEMENT"), QStringLiteral("the grouping codes"), QStringLiteral("REG_CODE"),
                        QStringLiteral("REG_CODE:T20 REG_LIBELLE:T50")});
    for (const auto& [code, libelle] : {std::pair{"FOUR", "Fournisseurs"}, std::pair{"CLI", "Clients"}})
        d.Lignes.push_back(Ligne(QStringLiteral("REGROUPEMENT"), {{QStringLiteral("REG_CODE"), QString::fromLatin1(code)},
                                                                  {QStringLiteral("REG_LIBELLE"), QString::fromLatin1(libelle)}}));
    d.Tables.push_back({QStringLiteral("COMPTE_STOCK"), QStringLiteral("the purchase accounts of the stock accounts"),
                        QStringLiteral("CPT_CODE;STK_CPT_AFF"), QStringLiteral("CPT_CODE:T13 STK_CPT_AFF:T13")});
    for (const char* stock : {"310000", "370000"})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE_STOCK"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(stock)},
                                                                  {QStringLiteral("STK_CPT_AFF"), QStringLiteral("601000")}}));
    return d;
}

// The rows of a statement on the module's dossier base (or on Base), each as its columns joined
// by "|".
inline QStringList LignesDossier(const QString& Sql, TKWEDataBase* Base = nullptr)
{
    auto q = KWEBdd::CreerRequete(Base ? Base : DataModuleBDDCompta()->DatabaseD_COMPTA(), Sql);
    QStringList l;
    for (; !q->Eof(); q->Next()) {
        QStringList c;
        for (int i = 0; i < q->FieldCount(); ++i)
            c << q->Fields()[i]->AsString();
        l << c.join(QLatin1Char('|'));
    }
    return l;
}

// Answers the logged message boxes as they come: each with the next button text of the list
// ("Oui", "Non"...), the first button once the list is used up; notes every text.
class TRepondeurSuite {
public:
    explicit TRepondeurSuite(std::deque<QString> Boutons = {}) : FBoutons(std::move(Boutons))
    {
        FMinuterie.setInterval(20);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Verifier(); });
        FMinuterie.start();
    }
    QStringList Messages;

private:
    void Verifier()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* boite = qobject_cast<QMessageBox*>(w);
            if (!boite || !boite->isVisible() || boite->objectName() != QLatin1String("KweMessageDlg"))
                continue;
            Messages << boite->text();
            QString voulu;
            if (!FBoutons.empty()) {
                voulu = FBoutons.front();
                FBoutons.pop_front();
            }
            const auto boutons = boite->buttons();
            QAbstractButton* cible = boutons.isEmpty() ? nullptr : boutons.first();
            for (QAbstractButton* b : boutons)
                if (!voulu.isEmpty() && QString(b->text()).remove(QLatin1Char('&')) == voulu)
                    cible = b;
            if (cible)
                QTest::mouseClick(cible, Qt::LeftButton);
            return;
        }
    }
    std::deque<QString> FBoutons;
    QTimer FMinuterie;
};

// The dossier bench with the online copy of D_COMPTA on the private MariaDB, bound to the
// module's online base; closed with the object. The copy is the delivered online copy
// (installation/bases/D_BRIVOLA.base: its tables, columns, keys and indexes) holding the rows of
// Description; a table or column of Description that the delivered copy lacks fails the test.
class TCopieEnLigne {
public:
    TCopieEnLigne(const TBancCompta& Banc, const kwetest::TServeurMariaDB& Serveur, TDescriptionBase Description)
    {
        Description.Nom = QStringLiteral("D_COMPTA_WEB");
        Description = kwebases::DescriptionLivreeAvecLignes(QStringLiteral("D_BRIVOLA"), Description);
        FCopie = std::make_unique<kwebases::TBaseConstruite>(Description, kwebases::TMoteurBase::MariaDB, Banc.Racine(), Serveur);
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    }
    ~TCopieEnLigne() { DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close(); }
    TCopieEnLigne(const TCopieEnLigne&) = delete;
    TCopieEnLigne& operator=(const TCopieEnLigne&) = delete;

    QStringList Lignes(const QString& Sql) const
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql);
        QStringList l;
        for (; !q->Eof(); q->Next()) {
            QStringList c;
            for (int i = 0; i < q->FieldCount(); ++i)
                c << q->Fields()[i]->AsString();
            l << c.join(QLatin1Char('|'));
        }
        return l;
    }
    void Brut(const QString& Sql) { FCopie->Brut(Sql); }

private:
    std::unique_ptr<kwebases::TBaseConstruite> FCopie;
};

}   // namespace kwecompta
