// The finishing pass of a PDF written by Qt, with libqpdf: the producer in the document
// information and in the XMP metadata, the bookmarks as an outline the reader opens with,
// uncompressed streams when asked, and the protection (AES, never RC4). Kept in a unit of its own
// (see U_Impression_Qpdf.cpp): this header includes nothing of libqpdf.
#pragma once
#include "platform/report/ProtectionPDF.h"
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

struct TFinitionPDF {
    const char* Producteur = "";
    std::vector<std::pair<QString, int>> Signets;   // name, page index from 0
    bool Compresser = true;
    QString MotDePasseUtilisateur;
    TProtectionPDF Protection;
};

enum class TResultatFinitionPDF { Ok, MotDePasseNonRepresentable };

// The finished file made from the bytes Qt wrote (Brut; Nom names them in the library's
// messages). Raises std::exception with the library's message when they cannot be read;
// Resultat says when a password cannot be written (the result is then empty).
QByteArray FinirPDFAvecQpdf(const QString& Nom, const QByteArray& Brut, const TFinitionPDF& F,
                           TResultatFinitionPDF& Resultat);
