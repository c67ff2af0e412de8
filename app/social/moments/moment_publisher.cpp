/*
 * Publishes a post in steps: create a draft, upload its video or its pictures one by one, publish
 * the draft, and put the resulting post at the top through the controller. The first failing step
 * ends the run and returns its message. An empty result means success, or that the publisher or
 * the controller went away meanwhile.
 */
#include "app/social/moments/moment_publisher.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moments_controller.h"

MomentPublisher::MomentPublisher(MomentsController &controller, QObject *parent)
    : QObject(parent), m_controller(&controller)
{
}

QCoro::Task<std::optional<QString>> MomentPublisher::publish(MomentDraftInput input)
{
    // Both pointers live in the coroutine's frame, so they can still be checked after a wait
    // during which either object was destroyed. Check gone() after every wait, before emitting or
    // using the controller.
    QPointer<MomentPublisher> guard(this);
    QPointer<MomentsController> controller = m_controller;
    if (!controller)
        co_return std::nullopt;
    const auto gone = [&guard, &controller] { return !guard || !controller; };
    emit progress(AppStrings::s(QStringLiteral("moments.creatingDraft")));
    const MomentsResult<QString> draft =
        co_await controller->api().createDraft(input.content, input.visibility, input.audience);
    if (gone())
        co_return std::nullopt;
    if (!draft)
        co_return draft.error().message;
    // A reply without a draft id counts as a failure, because the uploads and the publishing need
    // it.
    if (draft->isEmpty())
        co_return AppStrings::s(QStringLiteral("moments.draftFailed"));
    if (const std::optional<MomentLocalVideo> &video = input.video) {
        emit progress(AppStrings::s(QStringLiteral("moments.uploadingVideo")));
        const MomentsResult<MomentsDone> up = co_await controller->api().uploadMomentVideo(
            video->durationMs, video->height, *draft, video->posterPath, video->path, video->width);
        if (gone())
            co_return std::nullopt;
        if (!up)
            co_return up.error().message;
    }
    // Pictures are skipped when there is a video. They upload in list order, each after the
    // previous one has finished; three pictures report i as 1, 2, 3 with n as 3.
    for (int i = 0; !input.video && i < input.images.size(); ++i) {
        emit progress(AppStrings::f(QStringLiteral("moments.uploading"),
                                    {{QStringLiteral("i"), QString::number(i + 1)},
                                     {QStringLiteral("n"), QString::number(input.images.size())}}));
        const MomentsResult<MomentsDone> up = co_await controller->api().uploadMedia(*draft, input.images[i]);
        if (gone())
            co_return std::nullopt;
        if (!up)
            co_return up.error().message;
    }
    emit progress(AppStrings::s(QStringLiteral("moments.publishing")));
    const MomentsResult<MomentPost> post = co_await controller->api().publish(*draft);
    if (gone())
        co_return std::nullopt;
    if (!post)
        co_return post.error().message;
    controller->prependPost(std::make_shared<MomentPost>(*post));
    co_return std::nullopt;
}
