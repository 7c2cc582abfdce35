#pragma once

#include <QJsonArray>
#include <QSet>
#include <QString>

// The built-in tools the assistant's model is offered: 47 definitions, each
// {"name", "description", "strict": true, "input_schema"}, in a fixed order.
// They are the contract with the model, so they are kept as data, word for
// word, in the tool registry's resource file; the session manager, the
// connector registry and the tool executor read them, nothing writes them.
namespace wendril::PemmoToolSchemas {

// The 47 definitions, built on first use (safe from any thread) and never
// changed afterwards; every call returns the same list.
const QJsonArray& all();

// The 47 "name" values, so that no connector tool can take a built-in name.
const QSet<QString>& names();

}  // namespace wendril::PemmoToolSchemas
