// Mail sending of the management layer: a message with one attached file, through the family's
// mail client when it is the user's default one, else through the desktop's default mail program.
#pragma once
#include <QString>

// Destinataire may hold several addresses separated by ";", or none (the user completes the
// message); PieceJointe is one path or empty. True when the message was handed over.
bool EnvoyerMail(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                 const QString& PieceJointe);
