// The connected user shown in user menus and pictures (filled by the common layer's connection
// code, drawn by the theme).
#pragma once
#include <QString>

struct TKWEInfosUtilisateur {
    QString Prenom;
    QString Nom;
    QString Email;
    QString Titre;
    QString Telephone;
    QString CheminImage;
    QString CodeCollaborateur;
    QString LibelleConfigEnCours;
};
