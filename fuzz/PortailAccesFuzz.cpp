// The client company's login to the portal and the portal's address: the login answer read
// (choice byte 0), the "/URLNORVIK=" address split into scheme, server and port for the portal's
// client (choice byte 1), and the login body, whose two texts must read back unchanged (choice
// byte 2: login, a line feed, password).
#include "common/F_AccesEntreprise.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_EGestion.h"
#include "core/U_KWEParametre.h"
#include "core/U_WebPostService.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString texte = kwefuzz::Texte(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        try {
            const TReponseAuthentification r = LireReponseAuthentification(texte);
            if (r.UUID.isEmpty())
                std::abort();
        } catch (const EGestion&) {
        }
        break;
    case 1: {
        KWEParametre::ToutSupprimer();
        KWEParametre::Ajouter(QStringLiteral("/URLNORVIK="), texte);
        try {
            QString url;
            UrlNorvik(url);
            UrlNorvikAvecProtocole(url);
            TWebPostService service;
            ParametrerServiceAccesEntreprise(service);
        } catch (const EGestion&) {       // an address outside the accounting pool
        } catch (const EConvertError&) {  // a port that is not a number
        }
        KWEParametre::ToutSupprimer();
        break;
    }
    default: {
        const int saut = int(texte.indexOf(QLatin1Char('\n')));
        const QString login = saut < 0 ? texte : texte.left(saut);
        const QString motDePasse = saut < 0 ? QString() : texte.mid(saut + 1);
        const QString corps = CorpsAuthentification(login, motDePasse);
        for (const QChar c : corps)
            if (c.unicode() >= 0x80)
                std::abort();
        const QJsonObject o = QJsonDocument::fromJson(corps.toLatin1()).object();
        if (o.value(QStringLiteral("Identifiant")).toString() != login
            || o.value(QStringLiteral("MotDePasse")).toString() != motDePasse || o.size() != 2)
            std::abort();
        break;
    }
    }
    return 0;
}
