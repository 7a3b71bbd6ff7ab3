/*
 * Keeps two start-up registrations: the cost and transit steps in one shared PostingSteps object,
 * handed out by reference so that providers fill it in place, and the post command, stored in the
 * window command registry under window and command name.
 */
#include "ReceivingPostingSteps.h"

#include "documents/WindowCommands.h"
#include "shell/StateSnapshots.h"

namespace receiving {

PostingSteps &RegisteredPostingSteps()
{
    static PostingSteps steps;
    return steps;
}

namespace {
const bool stepsSnapshot = AddRegistrySnapshot(&RegisteredPostingSteps);
} // namespace

namespace {
const QString Window = QStringLiteral("TfrmReceiving");
const QString Post = QStringLiteral("Post");
} // namespace

void RegisterPostCommand(PostCommand command)
{
    documents::RegisterWindowCommand(Window, Post, std::move(command));
}

const PostCommand &RegisteredPostCommand()
{
    // Returned by reference when nothing is registered, so it has to outlive the call.
    static const PostCommand none;
    const PostCommand *found = documents::FindWindowCommand<PostCommand>(Window, Post);
    return found ? *found : none;
}

} // namespace receiving
