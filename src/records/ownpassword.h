#pragma once

#include <QString>

// The logged-in user changes his own password: ACurrent must match the stored digest, ANew
// and ARepeat must agree and not be empty. Only USR_PAS of his own row is written, by a
// statement of its own: a user who may not edit user rows may still change his password.
void ChangeOwnPassword(const QString& ACurrent, const QString& ANew, const QString& ARepeat);
