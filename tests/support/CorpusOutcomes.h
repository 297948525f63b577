#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

// Replays every input of a fuzz corpus folder and compares what each gives (its outcome
// class: a table of what size, the reader's error, ...) with the committed manifest, one
// "name<TAB>outcome" line per input. An input without a line fails too. With the
// environment variable KX_WRITE_OUTCOMES set, the manifest is written from what the inputs
// give instead: after adding inputs, review the new lines before committing them.
void checkCorpusOutcomes(const QString& folder, const QString& manifest,
                         const std::function<std::string(const QByteArray&)>& outcomeOf);
