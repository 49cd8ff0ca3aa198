import { useEffect, useRef, useState } from "preact/hooks";
import type { Outcome, Task } from "../state/task";
import { IconButton } from "./Button";
import { Icon } from "./Icon";

/** A command's message, whole. */
export function Notice({ failed, message, onDismiss }: Outcome & { onDismiss?: () => void }) {
  const text = useRef<HTMLParagraphElement>(null);
  const [copied, setCopied] = useState(false);
  useEffect(() => setCopied(false), [message]);

  // Not every web view gives a page of our scheme `navigator.clipboard`. Should this fail too, the text is selected.
  function copy() {
    getSelection()?.selectAllChildren(text.current!);
    if (!document.execCommand("copy")) return;
    getSelection()?.removeAllRanges();
    setCopied(true);
  }

  return (
    <div class={failed ? "notice failed" : "notice"} role={failed ? "alert" : "status"}>
      <Icon glyph={failed ? "alert" : "check"} />
      <p ref={text} tabIndex={0}>
        {message}
      </p>
      <IconButton glyph={copied ? "check" : "copy"} label={copied ? "已复制" : "复制"} onClick={copy} />
      {onDismiss && <IconButton glyph="close" label="关闭提示" onClick={onDismiss} />}
    </div>
  );
}

export function TaskNotice({ task }: { task: Pick<Task, "outcome" | "dismiss"> }) {
  return task.outcome ? <Notice {...task.outcome} onDismiss={task.dismiss} /> : null;
}
