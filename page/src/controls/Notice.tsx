import type { RefObject } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Outcome, Task } from "../state/task";
import { Button, IconButton } from "./Button";
import { Icon } from "./Icon";

interface Props extends Outcome {
  onDismiss?: () => void;
  /** Makes room. It is offered when the message does not fit. */
  onExpand?: () => void;
}

/** A command's message, whole. */
export function Notice({ failed, message, onDismiss, onExpand }: Props) {
  const text = useRef<HTMLParagraphElement>(null);
  const [copied, setCopied] = useState(false);
  useEffect(() => setCopied(false), [message]);

  const cutOff = useCutOff(text, [message]);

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
      {cutOff && onExpand && (
        <Button look="quiet" onClick={onExpand}>
          查看全文
        </Button>
      )}
      <IconButton glyph={copied ? "check" : "copy"} label={copied ? "已复制" : "复制"} onClick={copy} />
      {onDismiss && <IconButton glyph="close" label="关闭提示" onClick={onDismiss} />}
    </div>
  );
}

export function TaskNotice({ task, onExpand }: { task: Pick<Task, "outcome" | "dismiss">; onExpand?: () => void }) {
  return task.outcome ? <Notice {...task.outcome} onDismiss={task.dismiss} onExpand={onExpand} /> : null;
}

/** Whether the element is too small for its content, which changes with `inputs`. */
export function useCutOff(element: RefObject<HTMLElement>, inputs: unknown[]) {
  const [cutOff, setCutOff] = useState(false);
  useLayoutEffect(() => {
    const box = element.current!;
    // The glyphs of a line may reach a pixel beyond it, which hides nothing; a hidden line is higher.
    const measure = () =>
      setCutOff(box.scrollHeight - box.clientHeight > parseFloat(getComputedStyle(box).fontSize) / 2);
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, inputs);
  return cutOff;
}
