/*
 * Signs a client company's user in to the portal, either through a modal window or straight from
 * the command line. ConnecterAccesEntreprise builds the form and picks the route; both end in
 * AuthenticationLogin, which posts the escaped JSON body, reads the answer and then writes the
 * codes, the UUID and the switches into shared settings. A refused attempt returns false and sets
 * the modal result, whereas an unreadable answer travels as an exception to the click handler or
 * to ConnecterAccesEntreprise. DoShow must have run for the edits to be read: it sets the flag
 * that chooses between them and the switches.
 */
#include "common/F_AccesEntreprise.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "core/U_UtilsDivers.h"
#include "core/U_WebPostService.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"
#include "platform/rtl/Format.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVBoxLayout>

namespace {

const QString KMessageAccesEntrepriseRefuse = QStringLiteral("Login ou mot de passe incorrect !");
const QString KMessageAccesEntrepriseEssais = QStringLiteral("Login ou mot de passe incorrect ! %d essais maximum !");
constexpr int KEssaisAccesEntreprise = 3;

// The login edit's upper-case input (typed or pasted).
class TValidateurMajusculesAcces : public QValidator {
public:
    using QValidator::QValidator;
    // The text is changed in place and QLineEdit takes it back from the validator, so "dupont"
    // shows as "DUPONT". Acceptable is the sole answer: the validator converts and never blocks a
    // key.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// A field read as a string: absent or of another kind raises, null reads as empty.
QString ChaineReponseAcces(const QJsonObject& Objet, const QString& Nom)
{
    const QJsonValue v = Objet.value(Nom);
    // An absent key gives an Undefined value, which is not null: it passes this test and is
    // stopped by the string test below.
    if (v.isNull())
        return QString();
    if (!v.isString())
        throw EGestion(QStringLiteral("La réponse du portail à l'authentification n'est pas lisible !"));
    return v.toString();
}

// The host of a server "host[:port][/path]" (an IPv6 address between brackets).
QString HoteServeurAcces(const QString& Serveur)
{
    // The path goes first, then the port: "portail:8080/app" gives "portail:8080", then "portail".
    QString hote = Serveur.section(QLatin1Char('/'), 0, 0);
    // Brackets are handled before the colon search, since an IPv6 address holds colons itself: in
    // "[::1]:8080" the closing bracket is at 4, so three characters from position 1 give "::1".
    if (hote.startsWith(QLatin1Char('[')))
        return hote.mid(1, hote.indexOf(QLatin1Char(']')) - 1);
    const int deuxPoints = int(hote.indexOf(QLatin1Char(':')));
    return deuxPoints < 0 ? hote : hote.left(deuxPoints);
}

// Decides from the text alone, with no name lookup: a name that resolves to the local machine but
// is not written in one of these forms counts as remote, and so gets HTTPS.
bool EstHoteBoucleLocaleAcces(const QString& Hote)
{
    const QString h = Hote.toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("::1"))
        return true;
    // Four numeric parts are required, so that a host name which merely begins with "127." is not
    // taken for a loopback address.
    const QStringList octets = h.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return false;
    for (const QString& o : octets) {
        bool ok = false;
        const int n = o.toInt(&ok);
        // toInt also accepts a sign or surrounding blanks, as in "+1"; the test on the first
        // character and the limit of three characters refuse such parts.
        if (!ok || o.isEmpty() || o.size() > 3 || n < 0 || n > 255 || !o.at(0).isDigit())
            return false;
    }
    return octets.at(0) == QLatin1String("127");
}

// A text to log with the password taken out, as typed and as the JSON body writes it (a portal
// may echo the request in its error answer).
QString SansMotDePasseAcces(QString Texte, const QString& MotDePasse)
{
    // Replacing an empty string would insert the stars between all the characters of the text.
    if (MotDePasse.isEmpty())
        return Texte;
    // The escaped form is cut out of a real body, so it follows the same escaping as the request.
    // "MotDePasse" sorts after "Identifiant" in a QJsonObject and is therefore last: its value
    // runs from the end of the key to the two closing characters, quote and brace, hence the 2. A
    // password a"b is found as a\"b.
    const QString corps = CorpsAuthentification(QString(), MotDePasse);
    const QString debut = QStringLiteral("\"MotDePasse\":\"");
    const int p = int(corps.indexOf(debut)) + int(debut.size());
    const QString echappe = corps.mid(p, corps.size() - p - 2);
    Texte.replace(MotDePasse, QStringLiteral("****"));
    if (!echappe.isEmpty())
        Texte.replace(echappe, QStringLiteral("****"));
    return Texte;
}

}   // namespace

TReponseAuthentification LireReponseAuthentification(const QString& Reponse)
{
    const QString illisible = QStringLiteral("La réponse du portail à l'authentification n'est pas lisible !");
    QJsonParseError erreur;
    // fromJson wants UTF-8 bytes, hence the conversion of the text.
    const QJsonDocument doc = QJsonDocument::fromJson(Reponse.toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        throw EGestion(illisible);
    const QJsonObject racine = doc.object();
    const QJsonValue variables = racine.value(QStringLiteral("VariablesSession"));
    // An absent member is Undefined, so these two type tests also cover a missing "UUID" or
    // "VariablesSession".
    if (!racine.value(QStringLiteral("UUID")).isString() || !variables.isObject())
        throw EGestion(illisible);
    TReponseAuthentification r;
    r.UUID = racine.value(QStringLiteral("UUID")).toString();
    if (r.UUID.isEmpty())
        throw EGestion(illisible);
    const QJsonObject session = variables.toObject();
    // The three keys must be present before one is read; a key holding null passes here and
    // becomes an empty string below.
    for (const char* nom : {"ADR_CODE", "CABCOMPTA", "DOSSCOMPTA"})
        if (!session.contains(QLatin1String(nom)))
            throw EGestion(illisible);
    r.ADR_CODE = ChaineReponseAcces(session, QStringLiteral("ADR_CODE"));
    r.CABCOMPTA = ChaineReponseAcces(session, QStringLiteral("CABCOMPTA"));
    r.DOSSCOMPTA = ChaineReponseAcces(session, QStringLiteral("DOSSCOMPTA"));
    return r;
}

QString CorpsAuthentification(const QString& Login, const QString& MotDePasse)
{
    QJsonObject corps;
    corps.insert(QStringLiteral("Identifiant"), Login);
    corps.insert(QStringLiteral("MotDePasse"), MotDePasse);
    // The compact form has no blank between key and value; SansMotDePasseAcces searches for the
    // key written that way.
    const QString json = QString::fromUtf8(QJsonDocument(corps).toJson(QJsonDocument::Compact));
    // Characters beyond ASCII only occur inside strings: escaped, the body reads the same in any
    // code page the transport uses.
    QString ascii;
    ascii.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            ascii += c;
        else
            ascii += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
    }
    return ascii;
}

void ParametrerServiceAccesEntreprise(TWebPostService& Service)
{
    // This call comes first because the test below reads the server and the mode it has set. HTTPS
    // already chosen is kept, even for a loopback address.
    ParametrerServiceNorvik(Service);
    // A password never travels in clear: plain HTTP is kept for a loopback address only.
    if (!Service.ModeHttps() && !EstHoteBoucleLocaleAcces(HoteServeurAcces(Service.Server())))
        Service.SetModeHttps(true);
}

TFormAccesEntreprise::TFormAccesEntreprise(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FormAccesEntreprise"));
    SetCaption(QStringLiteral("Login"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont police = font();
    police.setFamily(QStringLiteral("Segoe UI"));
    setFont(police);

    PanelHaut = new QFrame(this);
    PanelHaut->setObjectName(QStringLiteral("PanelHaut"));
    QFont gras = police;
    gras.setBold(true);
    LabelLogin = new QLabel(QStringLiteral("Login"), PanelHaut);
    LabelLogin->setObjectName(QStringLiteral("LabelLogin"));
    LabelLogin->setFont(gras);
    EditLogin = new QLineEdit(PanelHaut);
    EditLogin->setObjectName(QStringLiteral("EditLogin"));
    // The edit is the validator's parent and deletes it.
    EditLogin->setValidator(new TValidateurMajusculesAcces(EditLogin));
    // Both edits send their events through eventFilter of this form, where blanks are dropped.
    EditLogin->installEventFilter(this);
    LabelMDP = new QLabel(QStringLiteral("Mot de passe"), PanelHaut);
    LabelMDP->setObjectName(QStringLiteral("LabelMDP"));
    LabelMDP->setFont(gras);
    EditMDP = new QLineEdit(PanelHaut);
    EditMDP->setObjectName(QStringLiteral("EditMDP"));
    EditMDP->setMaxLength(20);
    EditMDP->setEchoMode(QLineEdit::Password);
    EditMDP->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));   // "*"
    EditMDP->installEventFilter(this);
    auto* lh = new QVBoxLayout(PanelHaut);
    lh->addWidget(LabelLogin);
    lh->addWidget(EditLogin);
    lh->addWidget(LabelMDP);
    lh->addWidget(EditMDP);
    lh->addStretch();

    PanelBas = new QFrame(this);
    PanelBas->setObjectName(QStringLiteral("PanelBas"));
    PanelBas->setFixedHeight(41);
    BitBtnOk = new TXPBitBtn(PanelBas);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->SetCaption(QStringLiteral("&OK"));
    BitBtnOk->setDefault(true);
    BitBtnAnnuler = new TXPBitBtn(PanelBas);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    BitBtnAnnuler->SetCaption(QStringLiteral("A&nnuler"));
    // An auto-default button takes over the Enter key when it gets the focus; without it, OK stays
    // the default.
    BitBtnAnnuler->setAutoDefault(false);
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    SetButtonCancel(BitBtnAnnuler);
    // The OK button's own result is Cancel: an attempt that raises closes the window with it; the
    // attempt itself sets None (the window stays), Cancel or OK.
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    auto* lb = new QHBoxLayout(PanelBas);
    lb->addStretch();
    lb->addWidget(BitBtnOk);
    lb->addWidget(BitBtnAnnuler);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(PanelHaut, 1);
    l->addWidget(PanelBas);
    setFixedSize(216, 136);
}

TFormAccesEntreprise::~TFormAccesEntreprise() = default;

void TFormAccesEntreprise::DoShow()
{
    // From here on AuthenticationLogin reads the edits instead of the switches; nothing sets the
    // flag back during the life of the form.
    FormAffiche = true;
    EditLogin->clear();
    EditMDP->clear();
    // The count starts again at each showing. In an object that was never shown it stays at 0,
    // which AuthenticationLogin turns into a single attempt.
    NbEssaisRestant = KEssaisAccesEntreprise;
    EditLogin->setFocus();
    TForm::DoShow();
}

bool TFormAccesEntreprise::eventFilter(QObject* watched, QEvent* event)
{
    // A typed blank is dropped in both edits.
    if ((watched == EditLogin || watched == EditMDP) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(" "))
        return true;
    return TForm::eventFilter(watched, event);
}

void TFormAccesEntreprise::BitBtnOkClick()
{
    // Qt does not support exceptions leaving a slot, so all standard ones stop here. A refused
    // login does not come this way, since AuthenticationLogin returns false for it; an unreadable
    // answer does, and ends the window without using up the remaining attempts.
    try {
        AuthenticationLogin();
    } catch (const std::exception& e) {
        // The application's own exceptions carry a QString message; for the others the bytes of
        // what() are read as UTF-8.
        const auto* ex = dynamic_cast<const Exception*>(&e);
        KweMessageDlg::Afficher(ex ? ex->Message() : QString::fromUtf8(e.what()), mtError, TMsgDlgButtons{mbOK}, 0, 0,
                                this);
        SetModalResult(mrCancel);
    }
}

bool TFormAccesEntreprise::AuthenticationLogin()
{
    // Without the window the command line gives both (the password is not cut to the edit's
    // twenty characters).
    const QString login = FormAffiche ? EditLogin->text() : KWEParametre::Lire(QStringLiteral("/LOGIN="));
    const QString motDePasse = FormAffiche ? EditMDP->text() : KWEParametre::Lire(QStringLiteral("/MDPC="));
    // The destructor empties both edits on each way out, be it success, refusal or exception. The
    // texts were copied above, so the attempt does not depend on the edits any more.
    struct TViderEditsAcces {
        QLineEdit* Login;
        QLineEdit* MDP;
        ~TViderEditsAcces()
        {
            Login->clear();
            MDP->clear();
        }
    } vider{EditLogin, EditMDP};

    TWebPostService service;
    ParametrerServiceAccesEntreprise(service);
    // The value of "/CNX=" is the first part of the path: with "abc" the action is
    // "abc/api/v1/authentification".
    service.SetAction(Format(QStringLiteral("%s/api/v1/authentification"), {KWEParametre::Lire(QStringLiteral("/CNX="))}));
    service.SetBody(CorpsAuthentification(login, motDePasse));
    service.SetMethode(TMethode::POST);

    bool echec = false;
    try {
        service.Execute();
    } catch (const std::exception& e) {
        bool reprise = false;
        // A second try is made just for a development run against localhost over plain HTTP;
        // elsewhere the first failure stands.
        if (KWESysteme::EstIDEEnExecution() && service.Server().contains(QStringLiteral("localhost"))
            && !service.ModeHttps()) {
            // Kept before SetPort(0) erases it, because the warning below quotes the port that was
            // tried first.
            const int premierPort = service.Port();
            // The retry goes to the default port: the server loses the port written in it.
            const QString serveur = service.Server();
            const QString hotePort = serveur.section(QLatin1Char('/'), 0, 0);
            const QString reste = serveur.mid(hotePort.size());
            // With "localhost:8080/app" the host part is "localhost:8080" and the rest "/app", so
            // the server becomes "localhost/app".
            service.SetServer(HoteServeurAcces(serveur) + reste);
            service.SetPort(0);
            try {
                service.Execute();
                reprise = true;
            } catch (const std::exception&) {
                // The hint is pointless when "/URLNORVIK" is already given. In both cases reprise
                // stays false and the failure is logged below.
                if (!KWEParametre::Existe(QStringLiteral("/URLNORVIK")))
                    KweMessageDlg::AfficherFMT(
                        QStringLiteral("La connexion n'a pas pu être établie. Cela peut être dû au fait que l'url "
                                       "d'Norvik ne corresponde pas à %s ! Si c'est le cas, veuillez indiquer le "
                                       "paramètre \"%s\""),
                        {service.Server() + QLatin1Char(':') + QString::number(premierPort), QStringLiteral("/URLNORVIK")},
                        mtWarning, TMsgDlgButtons{mbOK});
            }
        }
        if (!reprise) {
            const auto* ex = dynamic_cast<const Exception*>(&e);
            // The service's own error text is preferred to the exception's message. Either may
            // quote the request, so the password is masked before the text reaches the log.
            KWELog::Signaler(SansMotDePasseAcces(
                !service.KWEError().isEmpty() ? service.KWEError() : (ex ? ex->Message() : QString::fromUtf8(e.what())),
                motDePasse));
            echec = true;
        }
    }

    // A transport error and an empty answer count as a refused login: same message, one attempt
    // less.
    if (echec || service.PostResult().isEmpty()) {
        --NbEssaisRestant;
        // With the window, 3 falls to 2 then 1 and mrNone keeps it open; the third failure reaches
        // 0 and closes it. Without the window the count goes from 0 to -1, so the first failure is
        // final.
        if (NbEssaisRestant > 0) {
            KweMessageDlg::Afficher(KMessageAccesEntrepriseRefuse, mtWarning, TMsgDlgButtons{mbOK}, 0, 0, this);
            SetModalResult(mrNone);
        } else {
            KweMessageDlg::AfficherFMT(KMessageAccesEntrepriseEssais, {KEssaisAccesEntreprise}, mtWarning,
                                       TMsgDlgButtons{mbOK}, 0, 0, this);
            SetModalResult(mrCancel);
        }
        return false;
    }

    // The answer is read in full before anything is stored: if it raises, the module, the address
    // and the switches keep their former values.
    const TReponseAuthentification reponse = LireReponseAuthentification(service.PostResult());
    FCodeDossierNorvik = reponse.ADR_CODE;
    TDataModuleBDDCommun* module = DataModuleBDDCommun();
    module->CodeCabProdDeOxaClient = reponse.CABCOMPTA;
    module->CodeDosProdDeOxaClient = reponse.DOSSCOMPTA;
    // A reference, so the shared settings themselves are changed, not a copy.
    QString& adresse = ParametrageCommun().AdrSrvDonnees;
    // An address that already carries a UUID is left alone. Otherwise "srv/base" becomes
    // "srv/base?UUID=abc" and "srv/base?a=1" becomes "srv/base?a=1&UUID=abc".
    if (ObtenirParametreURL(adresse, QStringLiteral("UUID")).isEmpty())
        adresse += (adresse.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) + QStringLiteral("UUID=")
                   + reponse.UUID;
    KWEParametre::Ajouter(QStringLiteral("/UUID="), reponse.UUID);
    KWEParametre::Ajouter(QStringLiteral("/LOGIN="), login);
    KWEParametre::Ajouter(QStringLiteral("/MDPC="), motDePasse);
    SetModalResult(mrOk);
    return true;
}

bool ConnecterAccesEntreprise()
{
    // The form is needed even without a window, since the attempt is one of its methods; unshown,
    // its flag stays false and the switches are read.
    TFormAccesEntreprise fenetre;
    try {
        // One switch alone is not enough: the window is then shown and its edits start empty.
        if (KWEParametre::Existe(QStringLiteral("/LOGIN=")) && KWEParametre::Existe(QStringLiteral("/MDPC=")))
            return fenetre.AuthenticationLogin() && fenetre.ModalResult() == mrOk;
        return fenetre.ShowModal() == mrOk;
    } catch (const Exception& e) {
        KweMessageDlg::Afficher(e.Message(), mtError, TMsgDlgButtons{mbOK});
        return false;
    }
}
