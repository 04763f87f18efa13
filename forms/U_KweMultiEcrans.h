// Placement of a window over the whole monitor of the active window (less the desktop panel),
// and the default protection settings of the PDF files the system generates.
#pragma once
#include <QString>

class QWidget;

// Which monitor a window opens on.
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };

struct TFormMultiEcrans {
    bool Valorise = false;
    TDefaultMonitor DefaultMonitor = dmActiveForm;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

class TKweMultiEcrans {
public:
    TKweMultiEcrans() = delete;
    // The placement over the monitor of the active window, else of the main window (the first
    // visible top-level window), else of the primary monitor. Valorise is false without a window.
    static TFormMultiEcrans GererAffichageMultiEcrans(QWidget* Form);
};

// ---- PDF protection defaults (process-wide, read and changed by the printing code) ----
enum TOptionCryptagePDF : unsigned {
    wpEncryptFile = 1u << 0,
    wpEnablePrinting = 1u << 1,
    wpEnableChanging = 1u << 2,
    wpEnableCopying = 1u << 3,
    wpEnableForms = 1u << 4
};
using TOptionsCryptagePDF = unsigned;
enum TModePDFA { wpdfaOff, wpdfaOn };
enum TSecuritePDF { wpp40bit, wpp128bit };

extern TOptionsCryptagePDF OptionsCryptagePDF;
extern TModePDFA ModePDFA;
extern TSecuritePDF SecuritePDF;

// The owner password itself is kept by the core (ObtenirMotDePassePDF / DefinirMotDePassePDF in
// core/U_UtilsDivers.h); this name reads and writes it there, so that every layer sees one value.
class TMotDePasseProprietairePDF {
public:
    TMotDePasseProprietairePDF() = default;
    TMotDePasseProprietairePDF(const TMotDePasseProprietairePDF&) = delete;
    TMotDePasseProprietairePDF& operator=(const TMotDePasseProprietairePDF&) = delete;
    operator QString() const;
    TMotDePasseProprietairePDF& operator=(const QString& Valeur);
    bool isEmpty() const;
    void clear();
};
extern TMotDePasseProprietairePDF MotDePasseProprietairePDF;

// Sets the defaults once the command line is known: printing, copying and forms allowed, the
// file encrypted unless "/CRYPTER-", PDF/A off, 40-bit security, the owner password of the
// setting ("ZXLM" unless the user's settings hold another one).
void InitialiserProtectionPDF();
// Empties the owner password (the program ends).
void ViderProtectionPDF();
