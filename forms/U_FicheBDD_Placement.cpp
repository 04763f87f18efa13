// Placement of a data window: state, position and size, and the sizes of its resizable panels,
// kept as decimal string values under RacineBaseRegistre\<window name>.
#include "forms/U_FicheBDD.h"

#include "core/U_KWERegistre.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

namespace {
// The value read as an integer; a missing or empty value gives the default.
int LireEntier(const QString& cle, const QString& nom, int defaut)
{
    const QString texte = KWERegistre::Lire(HKEY_CURRENT_USER, cle, nom).trimmed();
    return texte.isEmpty() ? defaut : texte.toInt();
}

void EcrireEntier(const QString& cle, const QString& nom, int valeur)
{
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, nom, QString::number(valeur));
}

// 0 normal, 2 maximised. A minimised window is saved in the state it returns to (a window
// restored from a minimised one that started minimised would never be seen again); 1, the
// minimised state, may be found in older settings and is read as normal.
int NumeroEtat(Qt::WindowStates etat)
{
    if (etat & Qt::WindowMaximized)
        return 2;
    return 0;
}

// A panel placed in a splitter takes its size through the splitter; any other is resized.
void DimensionnerPanel(QFrame* panel, int largeur, int hauteur)
{
    if (auto* splitter = qobject_cast<QSplitter*>(panel->parentWidget())) {
        const int index = splitter->indexOf(panel);
        QList<int> tailles = splitter->sizes();
        if (index >= 0 && index < tailles.size()) {
            const int voulue = splitter->orientation() == Qt::Horizontal ? largeur : hauteur;
            const int ecart = voulue - tailles[index];
            tailles[index] = voulue;
            // The neighbour gives or takes the difference.
            const int voisin = index + 1 < tailles.size() ? index + 1 : index - 1;
            if (voisin >= 0)
                tailles[voisin] = qMax(0, tailles[voisin] - ecart);
            splitter->setSizes(tailles);
            return;
        }
    }
    panel->resize(largeur, hauteur);
}
// Moves the window's inside to (Gauche, Haut), as the position is saved.
void PlacerInterieur(QWidget& w, int Gauche, int Haut)
{
    w.setGeometry(Gauche, Haut, w.width(), w.height());
}

}   // namespace

QString TFicheBDD::CleRegistrePlacement() const
{
    return FRacineBaseRegistre + QLatin1Char('\\') + objectName();
}

void TFicheBDD::ChargerCoordonnees(bool TesterHorsEcran)
{
    const QString cle = CleRegistrePlacement();
    const QList<QScreen*> ecrans = QGuiApplication::screens();
    QScreen* principal = QGuiApplication::primaryScreen();

    int etat;
    if (FWindowStateOrigine & Qt::WindowMaximized)
        etat = 2;
    else
        etat = LireEntier(cle, QStringLiteral("WindowState"),
                          objectName().contains(QStringLiteral("Menu")) ? 2 : 0);

    // A window never starts minimised: the user would see nothing.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (etat == 2) {
        resize(LireEntier(cle, QStringLiteral("Width"), 0), LireEntier(cle, QStringLiteral("Height"), 0));
        if (ecrans.size() > 1)
            PlacerInterieur(*this, LireEntier(cle, QStringLiteral("Left"), 0), LireEntier(cle, QStringLiteral("Top"), 0));
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        const int W = LireEntier(cle, QStringLiteral("Width"), 0);
        const int H = LireEntier(cle, QStringLiteral("Height"), 0);
        const int T = LireEntier(cle, QStringLiteral("Top"), 0);
        const int L = LireEntier(cle, QStringLiteral("Left"), 0);
        auto centrer = [this, principal] {
            if (!principal)
                return;
            const QRect g = principal->geometry();
            move(g.width() / 2 - width() / 2, g.height() / 2 - height() / 2);
        };
        if (TesterHorsEcran && principal) {
            // The virtual desktop over every monitor: the far side is tested against its width
            // and height (not its right and bottom edges), with 7 pixels of slack horizontally.
            const QRect bureau = principal->virtualGeometry();
            const bool horsEcran = T + height() > bureau.height() || L + width() > bureau.width() + 7
                || T < bureau.top() || L < bureau.left() - 7;
            if (horsEcran) {
                centrer();
                return;
            }
        }
        if (W != 0 && H != 0) {
            setGeometry(L, T, W, H);
        } else if (ecrans.size() == 1) {
            centrer();
        }
    }

    for (const auto& panel : FPanelsRedim) {
        // A panel the window hides keeps its saved size: a hidden panel has no size of its own
        // (a splitter gives it none), and the size it shows again with is the one saved.
        if (!panel || !panel->isVisibleTo(this))
            continue;
        const QString clePanel = cle + QLatin1Char('\\') + panel->objectName();
        DimensionnerPanel(panel, LireEntier(clePanel, QStringLiteral("Width"), panel->width()),
                          LireEntier(clePanel, QStringLiteral("Height"), panel->height()));
    }
}

void TFicheBDD::SauvegarderCoordonnees()
{
    const QString cle = CleRegistrePlacement();
    const Qt::WindowStates etat = windowState();
    if (!(etat & Qt::WindowMaximized)) {
        // The position of the window's inside, as it is restored (setGeometry): the frame, which
        // the window system adds around it, is not known before the window shows, so a position
        // that counted it would move the window by the frame's height at each session. A
        // minimised window keeps its normal geometry.
        const QRect g = geometry();
        EcrireEntier(cle, QStringLiteral("Top"), g.y());
        EcrireEntier(cle, QStringLiteral("Left"), g.x());
        EcrireEntier(cle, QStringLiteral("Width"), g.width());
        EcrireEntier(cle, QStringLiteral("Height"), g.height());
    }
    EcrireEntier(cle, QStringLiteral("WindowState"), NumeroEtat(etat));
    for (const auto& panel : FPanelsRedim) {
        // A panel the window hides keeps its saved size: a hidden panel has no size of its own
        // (a splitter gives it none), and the size it shows again with is the one saved.
        if (!panel || !panel->isVisibleTo(this))
            continue;
        const QString clePanel = cle + QLatin1Char('\\') + panel->objectName();
        EcrireEntier(clePanel, QStringLiteral("Width"), panel->width());
        EcrireEntier(clePanel, QStringLiteral("Height"), panel->height());
    }
}
