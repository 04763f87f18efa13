// What a control implements to be driven by the macro playback beyond the standard Qt widgets:
// the amount edit and the data grid take SAISIR through MacroSaisir; a data-aware check box or
// radio group answers CLIQUER or INDEX by writing its field. The playback tries this interface
// before looking at the widget's Qt class.
#pragma once
#include <QString>

class IComposantMacro {
public:
    virtual ~IComposantMacro() = default;
    // SAISIR: enters the value (already upper-cased by the script loading).
    virtual void MacroSaisir(const QString& Valeur) = 0;
    // CLIQUER "VRAI" (Coche) or "FAUX"/empty/"GAUCHE"; false when the control leaves the click
    // to its widget class.
    virtual bool MacroCliquer(bool Coche)
    {
        (void)Coche;
        return false;
    }
    // INDEX n; false when the control leaves the selection to its widget class.
    virtual bool MacroIndex(int Index)
    {
        (void)Index;
        return false;
    }
};
