// Flat XML helpers: escaping of the five XML entities and the euro sign, and reading of a tag's
// text from an XML text without a parser. Positions count characters from 1; none of these fails.
#pragma once
#include <QChar>
#include <QString>

QString EncoderXML(const QString& Texte);
QString DecoderXML(const QString& Texte);
// The text after the first "<Balise>" up to the next "<"; Position = that "<" (0 when none
// follows); a missing tag gives "" with Position just after "<Balise />", else the text length.
QString LireBalisePosition(const QString& Balise, const QString& XML, int& Position);
QString LireBalise(const QString& Balise, const QString& XML);
int ChercherCaractere(const QString& Texte, int Debut, QChar Car);
bool BaliseExiste(const QString& Balise, const QString& XML);
