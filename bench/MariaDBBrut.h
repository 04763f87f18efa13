// Raw MariaDB statements for the benchmarks' lower bounds, in the style the project's repeated
// statements take on MySQL: a statement prepared once on the client connection and run with its
// values bound (binary protocol): integers, amounts as exact decimals, texts, null. For a
// comparison, the same statement can go as plain texts, each value written as its literal.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <mysql.h>
#include <stdexcept>
#include <vector>

namespace kwebench {

// One bound value.
struct TValeurBrute {
    enum TGenre { Nul, Entier, Decimal, Texte };
    TGenre Genre = Nul;
    long long Valeur = 0;
    QByteArray Octets;

    static TValeurBrute Ent(long long V) { return TValeurBrute{Entier, V, {}}; }
    // An amount with four decimals, sent as the decimal it is.
    static TValeurBrute Dec(double V) { return TValeurBrute{Decimal, 0, QByteArray::number(V, 'f', 4)}; }
    static TValeurBrute Txt(const QString& V) { return TValeurBrute{Texte, 0, V.toUtf8()}; }
    static TValeurBrute Null() { return TValeurBrute{}; }
};

class TInstructionBrute {
public:
    // Sql: "?" for each value (and nowhere else).
    TInstructionBrute(MYSQL* Db, const QString& Sql, bool Preparee = true) : FDb(Db)
    {
        if (!Preparee) {
            FMorceaux = Sql.split(QLatin1Char('?'));
            return;
        }
        FInstruction = mysql_stmt_init(Db);
        const QByteArray u = Sql.toUtf8();
        if (!FInstruction || mysql_stmt_prepare(FInstruction, u.constData(), (unsigned long)u.size()) != 0)
            throw std::runtime_error(FInstruction ? mysql_stmt_error(FInstruction) : mysql_error(Db));
    }
    ~TInstructionBrute()
    {
        if (FInstruction)
            mysql_stmt_close(FInstruction);
    }
    TInstructionBrute(const TInstructionBrute&) = delete;
    TInstructionBrute& operator=(const TInstructionBrute&) = delete;

    // Runs the statement with these values, one per marker; reports a failure on stderr.
    void Executer(const std::vector<TValeurBrute>& Valeurs)
    {
        if (!FInstruction) {
            ExecuterTexte(Valeurs);
            return;
        }
        std::vector<MYSQL_BIND> liens(Valeurs.size());
        std::vector<unsigned long> longueurs(Valeurs.size());
        for (size_t i = 0; i < Valeurs.size(); ++i) {
            const TValeurBrute& v = Valeurs[i];
            MYSQL_BIND& b = liens[i];
            b = MYSQL_BIND{};
            switch (v.Genre) {
            case TValeurBrute::Nul: b.buffer_type = MYSQL_TYPE_NULL; break;
            case TValeurBrute::Entier:
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = const_cast<long long*>(&v.Valeur);
                break;
            case TValeurBrute::Decimal:
            case TValeurBrute::Texte:
                b.buffer_type = v.Genre == TValeurBrute::Decimal ? MYSQL_TYPE_NEWDECIMAL : MYSQL_TYPE_STRING;
                longueurs[i] = (unsigned long)v.Octets.size();
                b.buffer = const_cast<char*>(v.Octets.constData());
                b.buffer_length = longueurs[i];
                b.length = &longueurs[i];
                break;
            }
        }
        if ((!liens.empty() && mysql_stmt_bind_param(FInstruction, liens.data()) != 0) || mysql_stmt_execute(FInstruction) != 0)
            std::fprintf(stderr, "mariadb: %s\n", mysql_stmt_error(FInstruction));
    }
    void Executer(std::initializer_list<TValeurBrute> Valeurs) { Executer(std::vector<TValeurBrute>(Valeurs)); }
    // A prepared select of integers run with these values: its rows, each column read as an integer
    // (null as 0).
    std::vector<std::vector<long long>> LireEntiers(std::initializer_list<TValeurBrute> Valeurs)
    {
        std::vector<std::vector<long long>> rangees;
        Executer(std::vector<TValeurBrute>(Valeurs));
        const unsigned n = mysql_stmt_field_count(FInstruction);
        std::vector<long long> v(n);
        std::vector<MYSQL_BIND> resultats(n);
        for (unsigned i = 0; i < n; ++i) {
            resultats[i] = MYSQL_BIND{};
            resultats[i].buffer_type = MYSQL_TYPE_LONGLONG;
            resultats[i].buffer = &v[i];
        }
        if ((n && mysql_stmt_bind_result(FInstruction, resultats.data()) != 0) || mysql_stmt_store_result(FInstruction) != 0) {
            std::fprintf(stderr, "mariadb: %s\n", mysql_stmt_error(FInstruction));
            return rangees;
        }
        while (mysql_stmt_fetch(FInstruction) == 0) {
            rangees.push_back(v);
            std::fill(v.begin(), v.end(), 0);
        }
        mysql_stmt_free_result(FInstruction);
        return rangees;
    }
    // The counter the last insert generated.
    long long DernierId() const
    {
        return FInstruction ? (long long)mysql_stmt_insert_id(FInstruction) : (long long)mysql_insert_id(FDb);
    }

private:
    void ExecuterTexte(const std::vector<TValeurBrute>& Valeurs)
    {
        QString sql = FMorceaux.value(0);
        for (qsizetype i = 1; i < FMorceaux.size(); ++i) {
            const TValeurBrute v = size_t(i - 1) < Valeurs.size() ? Valeurs[size_t(i - 1)] : TValeurBrute();
            switch (v.Genre) {
            case TValeurBrute::Nul: sql += QStringLiteral("NULL"); break;
            case TValeurBrute::Entier: sql += QString::number(v.Valeur); break;
            case TValeurBrute::Decimal: sql += QString::fromLatin1(v.Octets); break;
            case TValeurBrute::Texte: {
                QByteArray e(v.Octets.size() * 2 + 1, '\0');
                e.resize(qsizetype(mysql_real_escape_string(FDb, e.data(), v.Octets.constData(), (unsigned long)v.Octets.size())));
                sql += QLatin1Char('\'') + QString::fromUtf8(e) + QLatin1Char('\'');
                break;
            }
            }
            sql += FMorceaux[i];
        }
        if (mysql_query(FDb, sql.toUtf8().constData()) != 0)
            std::fprintf(stderr, "mariadb: %s\n", mysql_error(FDb));
    }

    MYSQL* FDb;
    MYSQL_STMT* FInstruction = nullptr;
    QStringList FMorceaux;   // the text between the markers, when the values go as literals
};

}  // namespace kwebench
