import { useEffect, useRef } from "preact/hooks";
import { Button } from "./Button";

interface Props {
  warning: string;
  confirmLabel: string;
  action: () => unknown;
  onClose: () => void;
}

/** Asked in place: a modal dialog would also freeze the title bar. The focus begins on the harmless answer. */
export function Confirmation({ warning, confirmLabel, action, onClose }: Props) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    box.current?.querySelector("button")?.focus();
    return () => opener?.focus();
  }, []);

  function confirm() {
    onClose();
    action();
  }

  return (
    <div
      ref={box}
      class="confirmation"
      role="alertdialog"
      aria-label={warning}
      onKeyDown={(event) => event.key === "Escape" && onClose()}
    >
      <p>{warning}</p>
      <Button onClick={onClose}>取消</Button>
      <Button look="danger" onClick={confirm}>
        {confirmLabel}
      </Button>
    </div>
  );
}
