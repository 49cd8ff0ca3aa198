// The parts that the views of the regular window are made of.
import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import type { Progress } from "../commands";
import type { Query } from "../state/query";
import { Button } from "./Button";
import { Mark, type Glyph } from "./Icon";
import { Notice } from "./Notice";
import { ProgressBar } from "./ProgressBar";

interface PaneProps {
  glyph: Glyph;
  title: string;
  about: string;
  tools?: ComponentChildren;
  /** Stays in sight while the rest scrolls. */
  footer?: ComponentChildren;
  children: ComponentChildren;
}

export function Pane({ glyph, title, about, tools, footer, children }: PaneProps) {
  const pane = useRef<HTMLElement>(null);
  // The button that led here may be gone, and the keyboard's place with it.
  useEffect(() => {
    if (document.activeElement === document.body) pane.current?.focus();
  }, [title, about]);

  return (
    <main ref={pane} class="pane" tabIndex={-1}>
      <header>
        <Mark glyph={glyph} />
        <div>
          <h1>{title}</h1>
          <p>{about}</p>
        </div>
        {tools}
      </header>
      <div class="content">{children}</div>
      <footer>{footer}</footer>
    </main>
  );
}

interface RowProps {
  badge: ComponentChildren;
  done?: boolean;
  title: string;
  /** Gives way to the progress, when there is one. */
  text?: string;
  progress?: Progress;
  buttons?: ComponentChildren;
  children?: ComponentChildren;
}

export function Row({ badge, done, title, text, progress, buttons, children }: RowProps) {
  return (
    <section class="row" aria-label={title}>
      <span class={done ? "badge done" : "badge"}>{badge}</span>
      <div class="words">
        <h2>{title}</h2>
        {progress ? <ProgressBar {...progress} /> : <p>{text}</p>}
      </div>
      <div class="buttons">{buttons}</div>
      {children}
    </section>
  );
}

export function Empty({ glyph, title, children }: { glyph: Glyph; title: string; children: ComponentChildren }) {
  return (
    <div class="card empty">
      <Mark glyph={glyph} />
      <h2>{title}</h2>
      {children}
    </div>
  );
}

/** In the place of an answer that has not come yet, or has failed to. */
export function Pending({ query, onRetry = query.reload }: { query: Query<unknown>; onRetry?: () => unknown }) {
  return (
    <div class="card empty">
      {query.failure ? (
        <>
          <Notice failed message={query.failure} />
          <Button blocked={query.loading} onClick={onRetry}>
            重试
          </Button>
        </>
      ) : (
        <ProgressBar percent={null} detail="正在读取…" />
      )}
    </div>
  );
}
