#pragma once

#include "api/Request.h"
#include "api/ResponseEnvelopes.h"
#include "api/WendrilAPI.h"
#include "coding/Codecs.h"
#include "coding/KeyList.h"
#include "models/WendrilTask.h"
#include "notes/FileReference.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

// A file attached to a comment of a Todoist task, as the backend lists it.
struct CommentFile {
    QString id;
    QString fileName;
    // The MIME type, when known.
    std::optional<QString> fileType;

    // The chip: the trimmed name (or "File"), an image when the type says so
    // (else by the name's extension), opening its task in Todoist.
    FileReference reference() const;

    static auto keys()
    {
        using F = CommentFile;
        return std::make_tuple(
            jsonOnly("id", &F::id), jsonOnly("file_name", &F::fileName), jsonOnly("file_type", &F::fileType));
    }
    static CommentFile fromJson(const QJsonValue& value) { return Wire::decodeRecord<CommentFile>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const CommentFile&, const CommentFile&) = default;
};

namespace APIEndpoints {

// "/api/v1/tasks/" + task id + "/comment_files".
QString commentFilesPath(const QString& taskId);
// GET of that path; the list comes bare or in the data envelope.
Request<DataOrBare<std::vector<CommentFile>>> fetchCommentFiles(const QString& taskId);

}  // namespace APIEndpoints

// The comment files of tasks, as last fetched: one per signed-in session,
// used from the main thread. `changed` tells views to redraw.
class CommentFiles : public QObject {
    Q_OBJECT

public:
    using Fetch = std::function<QCoro::Task<std::vector<CommentFile>>(QString taskId)>;

    explicit CommentFiles(Fetch fetch, QObject* parent = nullptr);
    // Lists from the backend; `api` must outlive this object.
    explicit CommentFiles(WendrilAPI& api, QObject* parent = nullptr);

    // Todoist tasks that Todoist has given an id.
    static bool applies(const WendrilTask& task);

    // The list last stored for the task; empty when none was.
    std::vector<CommentFile> files(const QString& taskId) const;

    // Fetches and stores the task's list. A failed fetch keeps the old list
    // and says nothing; an unchanged list announces nothing.
    QCoro::Task<> refresh(WendrilTask task);

Q_SIGNALS:
    void changed(const QString& taskId);

private:
    Fetch fetch_;
    QHash<QString, std::vector<CommentFile>> byTask_;
};

}  // namespace wendril
