// What the analytic split window needs of the memory entry builder beyond IGenererEcriture: the
// synchronisation of an entry already stored, run after the split of one of its lines was
// changed. Kept apart from the window's header, so that the builder's header includes no widget
// header (the builder's units still open windows and messages).
#pragma once

class ISynchronisationSaisieAna {
public:
    virtual ~ISynchronisationSaisieAna() = default;
    virtual void Synchroniser(bool Asynchrone, int EcrCode) = 0;
};
