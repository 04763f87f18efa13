// What report components read from files at print time is outside input: the series text of a
// chart (from the layout file), a comment zone's RTF file with its field codes, and formulas that
// name each other (from the layout or the data). Choice byte, then the input. Nothing may crash,
// hang or recurse without end; a failure is a marker or an EMoteurImpression.
#include "fuzz/FuzzSupport.h"
#include "printing/miseenpage/U_CreationComposants.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <memory>

namespace {
QString GDossier;

void Graphique(const QString& Texte)
{
    TListeComposants liste;
    for (const char* code : {"A", "B", "C"}) {
        auto c = std::make_shared<TCDyna>();
        c->SetCode(QString::fromLatin1(code));
        c->SetEnChaine(QStringLiteral("12,5"));
        liste.Ajoute(c);
    }
    TCChart g;
    g.SetBounds(0, 0, 120, 80);
    g.Legende = true;
    g.SetBuffer(Texte);
    for (int i = 1; i <= g.NbSeries(); ++i)
        (void)g.LSeries(i);
    (void)g.RechercherSerie(QStringLiteral("A"));
    try {
        g.SetListeComposants(&liste);
    } catch (const EMoteurImpression&) {
    }
    QImage image(120, 80, QImage::Format_RGB32);
    QPainter p(&image);
    g.Paint(p);
}

void Commentaire(const QByteArray& Octets)
{
    kwefuzz::EcrireFichier(QStringLiteral("note.rtf"), Octets);
    TCCommentaire zone;
    zone.Chemin = GDossier;
    zone.Fichier = QStringLiteral("note.rtf");
    zone.SurCodeCommentaire = [](TCChampDynamique* c) { c->SetEnChaine(QStringLiteral("[v]")); };
    zone.ChargerFichierRTF();
    zone.SetBounds(0, 0, 200, 120);
    QImage image(220, 140, QImage::Format_RGB32);
    QPainter p(&image);
    // Page after page: each page goes on further, so the text ends.
    for (int page = 0; page < 50; ++page) {
        zone.Dessiner(p, {0, 0, 199, 119}, diPrevu);
        if (zone.LgnDebut == 0)
            break;
    }
}

// One formula field per line: "CODE=formula".
void Formules(const QString& Texte)
{
    TListeComposants liste;
    std::vector<TCCalcul*> champs;
    for (const QString& ligne : Texte.split(QLatin1Char('\n')).mid(0, 16)) {
        const int egal = int(ligne.indexOf(QLatin1Char('=')));
        auto c = std::make_shared<TCCalcul>();
        c->SetCode(egal < 0 ? ligne : ligne.left(egal));
        c->SetRegle(egal < 0 ? QString() : ligne.mid(egal + 1));
        c->TypeCalcul = TTypeCalcul(champs.size() % 3);
        c->ListeComposants = &liste;
        liste.Ajoute(c);
        champs.push_back(c.get());
    }
    for (TCCalcul* c : champs)
        c->Calculer(true);
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    GDossier = kwefuzz::Preparer();
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 8192)
        return 0;
    const QByteArray octets = kwefuzz::Octets(Data + 1, Size - 1);
    switch (Data[0] % 3) {
    case 0: Graphique(QString::fromLatin1(octets)); break;
    case 1: Commentaire(octets); break;
    default: Formules(QString::fromUtf8(octets)); break;
    }
    return 0;
}
