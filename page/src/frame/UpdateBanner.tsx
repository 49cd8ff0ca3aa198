import { useRef } from "preact/hooks";
import type { UpdateOffer } from "../commands";
import { Button } from "../controls/Button";
import { Notice, useCutOff } from "../controls/Notice";
import { ProgressBar } from "../controls/ProgressBar";
import type { Updating } from "../state/update";

interface Props extends Updating {
  /** The work that the update, which ends the program at once, has to wait for. */
  waitsFor?: string;
  /** Makes room for notes, or a failure, that do not fit. */
  onExpand?: () => void;
}

export function UpdateBanner({ update, install, dismiss, waitsFor, onExpand }: Props) {
  if (!update) return null;

  const { version, notes } = update.offer;
  if (update.stage === "installing") {
    const percent = update.progress?.percent ?? null;
    return (
      <aside class="banner">
        <ProgressBar percent={percent} detail={`正在${percent === 100 ? "安装" : "下载"}澄屿Ai-Helmwise ${version}…`} />
      </aside>
    );
  }

  // An old failure gives way to the reason why the update cannot be tried again yet.
  const failed = update.stage === "failed";
  return (
    <aside class="banner">
      {failed && !waitsFor ? (
        <Notice failed message={update.message} onExpand={onExpand} />
      ) : (
        <Offer version={version} notes={notes} waitsFor={waitsFor} onExpand={onExpand} />
      )}
      <Button look="quiet" onClick={dismiss}>
        稍后
      </Button>
      <Button look="primary" blocked={waitsFor} onClick={install}>
        {failed ? "重试" : "立即更新"}
      </Button>
    </aside>
  );
}

function Offer({ version, notes, waitsFor, onExpand }: UpdateOffer & Pick<Props, "waitsFor" | "onExpand">) {
  const text = useRef<HTMLParagraphElement>(null);
  const cutOff = useCutOff(text, [notes, waitsFor]);
  return (
    <>
      <p ref={text} class={waitsFor && "waiting"} role="status" tabIndex={0}>
        <b>发现新版本 {version}</b>
        {waitsFor && <span class="reason">{`${waitsFor}，完成后才能更新。\n`}</span>}
        {notes}
      </p>
      {cutOff && onExpand && (
        <Button look="quiet" onClick={onExpand}>
          查看全文
        </Button>
      )}
    </>
  );
}
