#pragma once

// Restores a flag when the scope ends, exceptions included.
class TDrapeau {
public:
    TDrapeau(bool& ref, bool valeur) : FRef(ref), FSauve(ref) { FRef = valeur; }
    ~TDrapeau() { FRef = FSauve; }
    TDrapeau(const TDrapeau&) = delete;
    TDrapeau& operator=(const TDrapeau&) = delete;

private:
    bool& FRef;
    bool FSauve;
};
