// Online help (TAideEnLigne): a window's help topic, found in the reference file "PymAide.cor",
// opened in the desktop's browser at the maker's web help site. Contextual help
// (TAideContextuelle): short texts attached to controls, read from "PymAide.ctx" and shown in the
// information note; TContexte is the small marker that shows such a text when clicked. The two
// process-wide objects are created by the common start-up when their files exist.
#pragma once
#include "platform/rtl/StringList.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class TAideEnLigne {
public:
    // Reads the reference file unless "/AIDE-" is on the command line, and chooses the web help
    // base from the running program.
    explicit TAideEnLigne(const QString& FichierAide);
    ~TAideEnLigne();

    QString Fichier() const { return FFichier; }
    QString URLAide() const { return FURLAide; }
    QString ParamURL() const { return FParamURL; }
    // Help can be opened ("/AIDE-" absent) and the reference file holds at least one line.
    bool AideDispo() const;

    // Opens the topic of Reference (a window's name, or a value holding ".htm" itself) in the
    // browser: base + page + (ForcerParam when given, else ParamURL) + "#" anchor. Returns a
    // value above 32 when the browser was started, 0 otherwise; a reference without topic shows
    // "Aucune rubrique d'aide n'est associée à cette fenêtre !".
    int AppelAide(const QString& Reference, const QString& ForcerParam = QString());
    // The address AppelAide opens for Reference; empty when there is no topic.
    QString AdresseAide(const QString& Reference, const QString& ForcerParam = QString()) const;

    // Roots of the maker's help sites (pre-release and production builds).
    static const QString RacineAideAlpha;
    static const QString RacineAideProd;
    // The web help base of a program (executable file name, lower case); empty for an unknown
    // program.
    static QString ChoisirAdresseAide(const QString& NomExecutable, bool VersionAlpha);
    // "?version=entreprise" for "pymcompta.exe" when ChaineParametres holds "UUID"; else empty.
    static QString ChoisirParamURL(const QString& NomExecutable, const QString& ChaineParametres);

private:
    QString FFichier;
    QString FURLAide;
    QString FParamURL;
    TStringList FRefs;
    bool FAideChargee = false;
};

class TAideContextuelle {
public:
    // Reads the contextual-help file unless "/AIDE-" is on the command line; a file that cannot
    // be read raises its file error.
    explicit TAideContextuelle(const QString& FichierAide);
    ~TAideContextuelle();

    QString Fichier() const { return FFichier; }
    bool AideDispo() const { return FRefs.Count() > 0; }
    // The entries, "KEY=text" with "¤" between the lines of a text, sorted.
    const TStringList& Refs() const { return FRefs; }

    // Shows the text of Control (entry FORM.CONTROL, else CONTROL, else its tooltip) in the
    // information note at its bottom-right corner; false when there is none or when the control
    // has no parent.
    bool AppelAide(QWidget* Control);
    // The text AppelAide shows, "¤" already turned into line breaks; empty when none.
    QString TexteAide(QWidget* Control) const;

private:
    void Lire();
    QString FFichier;
    TStringList FRefs;
};

// The process-wide objects (null until the start-up creates them).
TAideEnLigne* AideEnLigne();
void DefinirAideEnLigne(std::unique_ptr<TAideEnLigne> Aide);
TAideContextuelle* AideContextuelle();
void DefinirAideContextuelle(std::unique_ptr<TAideContextuelle> Aide);

// A 16 x 16 marker that shows the contextual help of Control (or its own tooltip) when clicked
// with the left button.
class TContexte : public QWidget {
    Q_OBJECT
public:
    explicit TContexte(QWidget* AOwner = nullptr);
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Control) { FControl = Control; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QPixmap FBitMap;
    QPointer<QWidget> FControl;
};
