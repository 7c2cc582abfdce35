#pragma once

#include <QObject>

namespace wendril {

// Told by WendrilAPI when the server refused the stored token twice in a row
// for the same call (the sign-in manager signs the user out). The client
// holds its delegate weakly (a QPointer), so the delegate must be a QObject:
// the sign-in manager owns the client, never the reverse.
class APIAuthDelegate {
public:
    virtual ~APIAuthDelegate() = default;
    // Called on the client's thread, once per call that got 401 on its retry
    // too; should return at once and defer user-interface work.
    virtual void apiDidReceiveUnauthorized() = 0;
};

}  // namespace wendril
