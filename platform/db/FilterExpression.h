// The filter texts of the runtime's datasets: comparisons (= <> < > <= >=) between fields and
// literals, AND / OR / NOT, parentheses, quoted texts ('O''Neil'), numbers written with ".",
// Booleans TRUE / FALSE and VRAI / FAUX, NULL, "IS NULL" / "IS NOT NULL", and a trailing "*" in
// a text compared with = or <> as a prefix wildcard (NOM = 'DUP*'), [NOT] LIKE with "%" (any
// text) and "_" (one character), and [NOT] IN (value, ...). Field names may be written in
// brackets ([Nom du champ]). Same on Linux; this is our own parser.
#pragma once
#include "platform/db/DB.h"
#include <QString>
#include <memory>

class TDataSet;

class TFilterExpression {
public:
    // Parses the text against the dataset's fields; raises EDatabaseError
    // "Expression de filtre incorrecte : <text> (<reason>)" on a syntax error or unknown field.
    TFilterExpression(const QString& text, TDataSet& dataSet, TFilterOptions options);
    ~TFilterExpression();
    TFilterExpression(const TFilterExpression&) = delete;
    TFilterExpression& operator=(const TFilterExpression&) = delete;

    // Evaluates the expression on the record the dataset's fields currently show.
    bool Evaluate() const;

    struct Node;

private:
    std::unique_ptr<Node> FRoot;
    TFilterOptions FOptions;
};
