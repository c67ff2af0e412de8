/*
 * Runs a single comment input that moves between posts. toggle() and startReply() set the target
 * and go through open(), which emits changed() so that the owner can call place() with the box for
 * the input. send() posts the text through the controller and closes the input on success. A null
 * m_post means closed, and place() then keeps both widgets hidden.
 */
#include "app/social/moments/moment_comment_box.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_text_field.h"
#include "app/ui/theme_look.h"

#include <QAbstractButton>

namespace {

// The send control of the comment input: an icon, or a ring while sending.
AppIconButton *sendControl(QWidget *parent)
{
    auto *button = new AppIconButton(QStringLiteral("send"), MomentsStyle::Feed::kSendIcon, QSize(MomentsStyle::Feed::kSend, MomentsStyle::Feed::kSend), parent);
    button->setObjectName(QStringLiteral("moment-comment-send"));
    button->setColor(&AppTheme::momentLink);
    button->setToolTipKey(QStringLiteral("common.send"));
    return button;
}

QString replyPlaceholder(const std::optional<MomentComment> &replyTo)
{
    return replyTo ? AppStrings::f(QStringLiteral("moments.replyTo"), {{QStringLiteral("name"), replyTo->nickname}})
                   : AppStrings::s(QStringLiteral("moments.comment"));
}

} // namespace

MomentCommentBox::MomentCommentBox(MomentsController *controller, QWidget *host, QWidget *context)
    : QObject(context), m_controller(controller), m_context(context)
{
    // The input sits in the comment box the post paints.
    AppTextFieldLook look;
    look.fill = {};
    look.border = {};
    look.focusBorder = {};
    look.padding = MomentsStyle::Feed::kInputPadding;
    look.height = 0;
    m_input = new AppTextField(look, host);
    m_input->setObjectName(QStringLiteral("moment-comment-input"));
    m_input->hide();
    m_send = sendControl(host);
    m_send->hide();
    connect(m_input, &AppTextField::submitted, this, [this] { send(); });
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
}

void MomentCommentBox::restyle()
{
    m_input->setPlaceholderText(replyPlaceholder(m_replyTo));
}

void MomentCommentBox::place(std::optional<QRect> box)
{
    if (!m_post || !box) {
        m_input->hide();
        m_send->hide();
        return;
    }
    m_input->setGeometry(box->left(), box->top(), box->width() - MomentsStyle::Feed::kInputSendRoom, box->height());
    // QRect::right() is left + width - 1, hence the + 1. In a box from 0 with width 300, a button
    // 30 wide lands at 270 and ends flush with the box.
    m_send->move(box->right() - MomentsStyle::Feed::kSend + 1, box->top());
    m_input->show();
    m_send->show();
}

void MomentCommentBox::close()
{
    // The target is cleared before changed() goes out, so listeners already see the input as
    // closed.
    m_post.reset();
    m_replyTo.reset();
    m_input->clear();
    m_input->hide();
    m_send->hide();
    emit changed();
}

void MomentCommentBox::open()
{
    m_input->setPlaceholderText(replyPlaceholder(m_replyTo));
    // Emitted before the focus is set, so that the owner can place and show the input first.
    emit changed();
    m_input->setFocus();
}

void MomentCommentBox::toggle(const MomentPostPtr &post)
{
    // The same post closes the input even when it was open for a reply. Another post starts with
    // empty text and no reply target.
    if (m_post == post) {
        close();
        return;
    }
    m_post = post;
    m_replyTo.reset();
    m_input->clear();
    open();
}

void MomentCommentBox::startReply(const MomentPostPtr &post, const MomentComment &comment)
{
    // Typed text survives a change of reply target within one post, but is dropped when the post
    // changes.
    if (m_post != post) {
        m_post = post;
        m_input->clear();
    }
    m_replyTo = comment;
    open();
}

void MomentCommentBox::setBusy(bool busy)
{
    m_sending = busy;
    m_send->setBusy(busy);
}

QCoro::Task<void> MomentCommentBox::send()
{
    const QString text = m_input->text().trimmed();
    // m_sending blocks a second send by Enter or click until the first has finished.
    if (text.isEmpty() || m_sending || !m_post || !m_controller)
        co_return;
    setBusy(true);
    QPointer<MomentCommentBox> guard(this);
    // The user may open another post during the wait. Comparing with this copy keeps a late
    // success from closing the input, and losing the text, of that other post.
    const MomentPostPtr post = m_post;
    const MomentsResult<std::optional<MomentComment>> made = co_await m_controller->addComment(post, text, m_replyTo);
    if (!guard)
        co_return;
    if (made.ok() && *made) {
        if (m_post == post)
            close();
    } else if (!made.ok()) {
        AppSnackBar::show(m_context, made.error().message);
    }
    setBusy(false);
}
