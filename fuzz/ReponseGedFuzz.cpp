// Responses of the document-management program as the driver reads them (byte-order marks,
// Windows-1252, tags, repeated elements cut out one after the other), and the request file
// written from outside texts (criteria, values): every line of the request stays one line.
#include "clientservice/ged/U_UtilsGed.h"
#include "core/U_XML.h"
#include "fuzz/FuzzSupport.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

// The lowest bit of the first byte picks the side: odd builds a request, even reads a response.
// The remaining bytes are the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray octets = kwefuzz::Octets(data + 1, size - 1);
    if (data[0] & 1) {
        const QString texte = QString::fromUtf8(octets);
        ged::TListeAction actions;
        // The byte serves twice: 19 is odd, so a request is built, and 19 % 16 makes it action 3.
        ged::TAction& a = actions.Ajouter(ged::TValAction(data[0] % 16));
        // The same text goes in as criterion, parameter value and both rubric arguments, so a line
        // break is tried in each place.
        a.AjouterCriteres(texte);
        a.AjouterParametre(QStringLiteral("ADR_CODE"), texte);
        a.AjouterRubrique(texte, texte);
        const QStringList lignes = ged::LignesDemande(actions);
        const QByteArray contenu = ged::ContenuDemande(actions);
        // Equal counts mean that each CR and each LF belongs to a CR LF pair, one pair per line. A
        // bare LF kept from a value would raise the second count alone.
        if (contenu.count("\r\n") != lignes.size() || contenu.count('\n') != lignes.size()
            || contenu.count('\r') != lignes.size())
            std::abort();
        return 0;
    }
    const QString reponse = ged::TexteReponse(octets);
    for (const char* balise : {"ACTION", "RETOUR", "NUM_ERR", "MESSAGE", "DAA_ID", "DOC_NOM", "ARBOGED_CH",
                               "ARBOGED_ID"}) {
        const QString nom = QString::fromLatin1(balise);
        const QString valeur = LireBalise(nom, reponse);
        if (valeur.contains(QLatin1Char('<')))
            std::abort();
        // Decoding follows the "<" check, so a "<" that decoding produces does not count against
        // the raw value.
        DecoderXML(valeur);
        BaliseExiste(nom, reponse);
    }
    if (ged::LireTexteErreurBanque(reponse).size() > 100 || ged::LireTexteErreurBanque(reponse).contains(QLatin1Char('<')))
        std::abort();
    QString reste = reponse;
    QString action = ged::ExtraireBloc(reste, QStringLiteral("ACTION"));
    // Each pass cuts blocks out of action and ends when no PARAMETRE is left. The size is taken
    // before both cuts, so a missing RUBRIQUE is accepted, but a pass that shortens nothing would
    // loop for ever and aborts.
    for (;;) {
        const qsizetype avant = action.size();
        const QString parametre = ged::ExtraireBloc(action, QStringLiteral("PARAMETRE"));
        if (parametre.isEmpty())
            break;
        ged::ExtraireBloc(action, QStringLiteral("RUBRIQUE"));
        if (action.size() >= avant)
            std::abort();
        LireBalise(QStringLiteral("DAA_ID"), parametre).toInt();
    }
    return 0;
}
