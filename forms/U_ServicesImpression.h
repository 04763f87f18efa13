// What the windows ask of the printing layer without depending on it: printing a titled list of
// text lines (the text listing). The printing layer registers its implementation at start-up;
// until then, and in programs without printing, the lines go to the log.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class ServicesImpression {
public:
    ServicesImpression() = delete;

    // Prints Lignes under Titre and the two framed header texts, in a preview window when Apercu,
    // else directly on the default printer.
    using TImprimerTexte = std::function<void(const QString& Titre, const QString& Encadre1,
                                              const QString& Encadre2, const QStringList& Lignes,
                                              bool Apercu)>;

    // Replaces the registered implementation (an empty function removes it).
    static void EnregistrerImprimerTexte(TImprimerTexte Fonction);
    static bool EstImprimerTexteEnregistre();
    // Through the registered implementation; without one, writes the title, the frame texts and
    // every line to the log (KWELog::Signaler).
    static void ImprimerTexte(const QString& Titre, const QString& Encadre1, const QString& Encadre2,
                              const QStringList& Lignes, bool Apercu);
};
