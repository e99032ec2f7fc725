#pragma once

#include <QStringList>

// What a database made before needs so that its demo tables follow the rules the initial
// database now gives them: summing triggers that count an empty amount as zero, named groups,
// payments with an amount, currency rates above zero and one per currency and date (the
// catalogue's required flags included). In order, each statement on its own; a database that
// already has them is left as it is. Run inside one write bracket.
QStringList DemoTrustUpgradeStatements();
