#pragma once
// A bounded memo of a pure text-to-text translation (a statement rewritten for an engine's dialect):
// the same text is translated once per thread. It is emptied when full, so that statements that
// differ only by their literal values cannot make it grow without end.
#include <QHash>
#include <QString>

#include <cstddef>

template <std::size_t Capacite = 512>
class TMemoTraduction {
public:
    template <class Fonction>
    QString Traduire(const QString& Texte, Fonction&& Traduction)
    {
        if (const auto it = FTextes.constFind(Texte); it != FTextes.constEnd())
            return it.value();
        QString resultat = Traduction(Texte);
        if (static_cast<std::size_t>(FTextes.size()) >= Capacite)
            FTextes.clear();
        FTextes.insert(Texte, resultat);
        return resultat;
    }

private:
    QHash<QString, QString> FTextes;
};
