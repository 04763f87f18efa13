/*
 * Derives the portal's address from the URL of the common base's web-service engine, or takes it
 * from a switch, and sets up an HTTP client for it. The address functions start from
 * UrlSourceNorvik, which lower-cases it, and cut it down to its host with ExtraireHoteUrl before
 * adding the portal's path. That function expects a URL without its scheme, so the scheme is taken
 * off first. A separate test tells whether a firm uses the central client service.
 */
#include "common/U_UtilsGestion_Norvik.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "core/U_WebPostService.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>

namespace {

const QString KParamUrlNorvik = QStringLiteral("/URLNORVIK");

bool UrlNorvikForcee() { return KWEParametre::Existe(KParamUrlNorvik); }

// The portal's source URL in lower case: "/URLNORVIK=", else the URL of DB_C_COMMUN's web-service
// engine (EInvalidCast when its engine is of another kind).
QString UrlSourceNorvik()
{
    if (UrlNorvikForcee())
        return KWEParametre::Lire(KParamUrlNorvik).toLower();
    TKWEDataBase* base = DataModuleBDDCommun()->DatabaseC_COMMUN();
    // A missing base and an engine of another kind both leave a null pointer here and end in the
    // same exception.
    auto* moteur = base ? dynamic_cast<TKWEMoteurWebService*>(base->Moteur()) : nullptr;
    if (!moteur)
        throw EInvalidCast(QStringLiteral("Transtypage de classe incorrect"));
    return moteur->Url().toLower();
}

QString AvecBarreFinale(const QString& Url)
{
    return Url.endsWith(QLatin1Char('/')) ? Url : Url + QLatin1Char('/');
}

// The engine URL without its scheme: "https://" taken off, else "http://".
QString SansProtocoleNorvik(const QString& Url)
{
    // The test is case-sensitive and relies on UrlSourceNorvik having lower-cased the URL.
    if (Url.startsWith(QStringLiteral("https://")))
        return Url.mid(8);
    if (Url.startsWith(QStringLiteral("http://")))
        return Url.mid(7);
    return Url;
}

}   // namespace

QString ExtraireHoteUrl(const QString& Url)
{
    // The lookahead requires "/comptabilite/" somewhere without consuming anything, then the group
    // takes the text up to the first "/": "srv:8443/comptabilite/ws/" gives "srv:8443", port
    // included.
    static const QRegularExpression KHoteComptabilite(QStringLiteral("^(?=.*\\/comptabilite/)([^/]+)"));
    // The added "/" lets an address that ends in "/comptabilite" match as well.
    const QString url = AvecBarreFinale(Url.toLower());
    const QRegularExpressionMatch m = KHoteComptabilite.match(url);
    if (m.hasMatch())
        return m.captured(1);
    if (KWESysteme::EstIDEEnExecution())
        return Url;
    throw EGestion(QStringLiteral("L'url indiqué n'appartient pas au pool d'application de la Comptabilite."));
}

void UrlNorvik(QString& Url)
{
    Url = AvecBarreFinale(UrlSourceNorvik());
    if (UrlNorvikForcee())
        return;
    Url = ExtraireHoteUrl(SansProtocoleNorvik(Url)) + QStringLiteral("/Norvik/");
}

void UrlNorvikAvecProtocole(QString& Url)
{
    const QString source = AvecBarreFinale(UrlSourceNorvik());
    const QString protocole = source.left(7).compare(QStringLiteral("http://"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("http://")
                                  : source.left(8);
    QString reste = source.mid(protocole.size());
    if (!UrlNorvikForcee())
        reste = ExtraireHoteUrl(reste) + QStringLiteral("/Norvik/");
    Url = protocole + reste;
}

void ParametrerServiceNorvik(TWebPostService& Service)
{
    QString url = UrlSourceNorvik();
    Service.SetHeader(QStringLiteral("Content-Type: application/json\r\nAccept-Encoding: gzip"));
    if (url.contains(QStringLiteral("https://"))) {
        url.remove(QStringLiteral("https://"));
        Service.SetModeHttps(true);
    } else
        url.remove(QStringLiteral("http://"));
    const QString hote = ExtraireHoteUrl(url);
    const int deuxPoints = hote.indexOf(QLatin1Char(':'));
    QString port = deuxPoints < 0 ? QString() : hote.mid(deuxPoints + 1);
    // Under a development environment ExtraireHoteUrl can return the whole address, whose final
    // "/" would make StrToInt fail.
    while (port.endsWith(QLatin1Char('/')))
        port.chop(1);
    // A written port has priority over the HTTPS default of 443; plain HTTP without a port leaves
    // the client's own setting.
    if (!port.isEmpty())
        Service.SetPort(StrToInt(port));
    else if (Service.ModeHttps())
        Service.SetPort(443);
    // The client sends its server as written, the port with it ("host:port"); Port alone never
    // reaches the request, so a port written in the address stays in the server.
    if (UrlNorvikForcee()) {
        // Searched in lower case because the source was lower-cased: "srv:8443/norvik/" leaves
        // "srv:8443".
        const int fin = url.indexOf(QStringLiteral("/norvik/"));
        Service.SetServer(fin < 0 ? url : url.left(fin));
    } else
        Service.SetServer(port.isEmpty() ? (deuxPoints < 0 ? hote : hote.left(deuxPoints))
                                         : hote.left(deuxPoints) + QLatin1Char(':') + port);
}

bool EstCabinetOxaClient(const QString& CodeCabinet)
{
    TDataModuleBDDCommun* module = DataModuleBDDCommun();
    if (module->ModeAccesClient())
        return false;
    QString valeur;
    // The open firm is answered from its loaded record, without a query; another firm is read from
    // the common base, and an unknown one leaves the value empty, which gives false.
    if (CodeCabinet.isEmpty() || CodeCabinet == module->EnregCabinet().CAB_CODE)
        valeur = QString(module->EnregCabinet().CAB_OXA_CLIENT);
    else {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                      QStringLiteral("SELECT CAB_OXA_CLIENT FROM CABINET WHERE CAB_CODE = :CAB_CODE"), false);
        q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
        q->Open();
        if (!q->Eof())
            valeur = q->FieldByName(QStringLiteral("CAB_OXA_CLIENT"))->AsString();
    }
    return valeur == QStringLiteral("O") && !ParametrageCommun().OxaClientSQLServeur.isEmpty();
}
