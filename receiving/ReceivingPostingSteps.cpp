#include "ReceivingPostingSteps.h"

namespace receiving {

PostingSteps &RegisteredPostingSteps()
{
    static PostingSteps steps;
    return steps;
}

namespace {
PostCommand &postCommand()
{
    static PostCommand command;
    return command;
}
} // namespace

void RegisterPostCommand(PostCommand command)
{
    postCommand() = std::move(command);
}

const PostCommand &RegisteredPostCommand()
{
    return postCommand();
}

} // namespace receiving
